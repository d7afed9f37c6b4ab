// The body of the async function through which the engine calls a function
// of capture.js by name, in the capture's script world, with two arguments:
// `name` and `args`, its arguments as a JSON array. Null when the module is
// missing there (a new document starts a fresh world), so the engine installs
// it and calls again. (`node --check` reads this file as a CommonJS module,
// whose top level is a function body too.)
return window.orvantisCapture ? window.orvantisCapture.call(name, args) : null;
