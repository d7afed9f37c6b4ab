// A valid page script beside the broken one: the check names only the
// broken one.
(() => {
  window.valid = [1, 2];
})();
