// The body of the async function through which the engine scrolls the page,
// with two arguments, `left` and `top`. It runs in the page's own world,
// through the page's own window.scrollTo, as the page's scripts would scroll
// it: a page that watches or wraps its scrolling sees every tile's position.
// Returns the position reached. (`node --check` reads this file as a
// CommonJS module, whose top level is a function body too.)
const s = document.scrollingElement || document.documentElement;
window.scrollTo({left: left, top: top, behavior: 'instant'});
return {left: Math.round(s.scrollLeft), top: Math.round(s.scrollTop)};
