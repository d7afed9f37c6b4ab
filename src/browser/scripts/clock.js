// The page's clock held at one moment: `new Date()`, `Date()` and
// `Date.now()` read `moment` (milliseconds since 1970, handed over as JSON)
// in every frame, from before the page's own scripts run. Dates made from
// a value, timers and `performance.now` are left alone. The engine calls
// this function with the moment.
(function (moment) {
  const RealDate = window.Date;
  function FrozenDate(...values) {
    if (!new.target) return new RealDate(moment).toString();
    return Reflect.construct(RealDate, values.length ? values : [moment], new.target);
  }
  // Date.UTC and Date.parse come from the real one.
  Object.setPrototypeOf(FrozenDate, RealDate);
  Object.defineProperty(FrozenDate, 'name', { value: 'Date' });
  Object.defineProperty(FrozenDate, 'length', { value: RealDate.length });
  FrozenDate.prototype = RealDate.prototype;
  FrozenDate.now = function now() {
    return moment;
  };
  Object.defineProperty(RealDate.prototype, 'constructor', {
    value: FrozenDate,
    writable: true,
    configurable: true,
  });
  Object.defineProperty(window, 'Date', { value: FrozenDate, writable: true, configurable: true });
})
