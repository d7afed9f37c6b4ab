// A page script with a syntax error (a missing closing bracket), which the
// page script check must reject.
(() => {
  window.broken = [1, 2;
})();
