#include "browser/capture_scripts.h"

namespace orvantis::capture_scripts {

namespace {

// The shared part: the state and how a style change is recorded. Each
// element's style attribute is saved before its first change in a capture
// and put back as it was, so the page's own inline styles survive.
#define ORVANTIS_STATE                                              \
  "const st = window.orvantisCapture || (window.orvantisCapture = " \
  "{saved: [], areas: [], block: null, sheet: null});"              \
  "const keep = (el) => {"                                          \
  "  if (!st.saved.some((s) => s.el === el))"                       \
  "    st.saved.push({el: el, style: el.getAttribute('style')});"   \
  "};"                                                              \
  "const set = (el, property, value) => {"                          \
  "  keep(el); el.style.setProperty(property, value, 'important');" \
  "};"                                                              \
  "const root = document.scrollingElement || document.documentElement;"

}  // namespace

const char* const kWaitForRendering =
    "await new Promise((done) => {"
    "  const late = setTimeout(done, 500);"
    "  requestAnimationFrame(() => setTimeout(() => { clearTimeout(late); done(); }, 0));"
    "});"
    "return 'done';";

const char* const kWaitForPendingContent =
    "const loading = Array.from(document.images).filter((img) =>"
    "  !img.complete && (img.currentSrc || img.src) && img.getClientRects().length > 0);"
    "let arrived = false;"
    "const all = Promise.all(loading.map((img) => img.decode().catch(() => null)))"
    "  .then(() => document.fonts ? document.fonts.ready : null)"
    "  .then(() => { arrived = true; });"
    "await Promise.race([all, new Promise((done) => setTimeout(done, timeout))]);"
    "return arrived ? 'done' : 'pending';";

const char* const kFindScrollAreas = ORVANTIS_STATE
    "const width = root.clientWidth, height = root.clientHeight;"
    "const found = [];"
    "for (const el of document.body ? document.body.querySelectorAll('*') : []) {"
    "  if (el.scrollHeight <= el.clientHeight + 1) continue;"
    "  const overflow = getComputedStyle(el).overflowY;"
    "  if (overflow !== 'auto' && overflow !== 'scroll' && overflow !== 'overlay') continue;"
    "  const r = el.getBoundingClientRect();"
    "  const w = Math.min(r.right, width) - Math.max(r.left, 0);"
    "  const h = Math.min(r.bottom, height) - Math.max(r.top, 0);"
    "  if (w <= 0 || h <= 0) continue;"
    "  found.push({el: el, area: Math.round(w * h)});"
    "}"
    "found.sort((a, b) => b.area - a.area);"
    "st.areas = found.slice(0, 16).map((f) => f.el);"
    "return st.areas.map((el, i) =>"
    "  found[i].area + ' ' + el.scrollHeight + ' ' + el.clientHeight).join(';');";

const char* const kUnrollScrollArea = ORVANTIS_STATE
    "const area = st.areas[index];"
    "if (!area) return 'gone';"
    "area.scrollTop = 0;"
    "for (let el = area; el; el = el.parentElement) {"
    "  const position = getComputedStyle(el).position;"
    "  set(el, 'height', 'auto'); set(el, 'max-height', 'none');"
    "  set(el, 'overflow', 'visible'); set(el, 'contain', 'none');"
    "  set(el, 'flex-basis', 'auto');"
    // A fixed box never makes the document longer; an absolute one does.
    "  if (position === 'fixed' || position === 'absolute') {"
    "    set(el, 'position', 'absolute'); set(el, 'bottom', 'auto');"
    "  }"
    "}"
    "return 'done';";

// Fixed elements: the engine draws a whole document as if its view were the
// document's size. So a box fixed by its top edge stays where it is at the
// top of the page, one fixed by its bottom edge moves to the document's
// bottom, one fixed by both edges stretches over the document, and offsets
// and sizes in percent take the document's size as their base. Each box
// becomes absolute at that place, keeping its border-box size; its old place
// is left empty, as fixed boxes take no room in the flow.
const char* const kPrepareForCapture = ORVANTIS_STATE
    "if (st.sheet) return 'done';"
    "if (hold) {"
    "  st.block = (event) => event.stopImmediatePropagation();"
    "  window.addEventListener('scroll', st.block, true);"
    "}"
    "st.sheet = document.createElement('style');"
    "st.sheet.textContent = '*, *::before, *::after { animation-play-state: paused !important;'"
    "  + ' transition: none !important; caret-color: transparent !important; }'"
    "  + ' html, body { scroll-snap-type: none !important; scroll-behavior: auto !important; }';"
    "document.documentElement.appendChild(st.sheet);"
    "const sticky = [], fixed = [];"
    "for (const el of document.querySelectorAll('*')) {"
    "  const position = getComputedStyle(el).position;"
    "  if (position === 'sticky' || position === '-webkit-sticky') sticky.push(el);"
    "  else if (position === 'fixed') fixed.push(el);"
    "}"
    // Relative without offsets keeps the box, its stacking and the
    // containing block of its positioned children exactly as at the top.
    "for (const el of sticky) {"
    "  set(el, 'position', 'relative');"
    "  for (const side of ['top', 'bottom', 'left', 'right']) set(el, side, 'auto');"
    "}"
    // Fixed inside a transformed, filtered or contained ancestor already
    // scrolls with the page.
    "const inLocalFrame = (el) => {"
    "  for (let a = el.parentElement; a; a = a.parentElement) {"
    "    const cs = getComputedStyle(a);"
    "    if (cs.transform !== 'none' || cs.perspective !== 'none' || cs.filter !== 'none'"
    "        || /paint|layout|strict|content/.test(cs.contain)"
    "        || /transform|perspective|filter/.test(cs.willChange)) return true;"
    "  }"
    "  return false;"
    "};"
    "const offsetOf = (map, property) => {"
    "  const v = map ? map.get(property) : null;"
    "  if (v instanceof CSSKeywordValue) return v.value === 'auto' ? {auto: true} : {};"
    "  if (v instanceof CSSUnitValue && v.unit === 'percent') return {percent: v.value};"
    "  return {};"
    "};"
    // Position and size along one axis: `start` and `size` as laid out in
    // the view of `view` pixels, the document `whole` pixels long.
    "const place = (map, near, far, extent, start, size, view, whole) => {"
    "  const grow = whole - view;"
    "  const n = offsetOf(map, near), f = offsetOf(map, far), e = offsetOf(map, extent);"
    "  const part = (s) => s.percent !== undefined ? s.percent / 100 * grow : 0;"
    "  let length = size + part(e);"
    "  if (n.auto === undefined && f.auto === undefined && e.auto)"
    "    length = size + grow - part(n) - part(f);"
    "  let at = start + part(n);"
    "  if (n.auto && f.auto === undefined) at = start + grow - part(f) - (length - size);"
    "  return [at, length];"
    "};"
    "const docWidth = root.scrollWidth, docHeight = root.scrollHeight;"
    "const viewWidth = root.clientWidth, viewHeight = root.clientHeight;"
    "for (const el of fixed) {"
    "  if (el.getClientRects().length === 0 || inLocalFrame(el)) continue;"
    "  const map = el.computedStyleMap ? el.computedStyleMap() : null;"
    "  const before = el.getBoundingClientRect();"
    "  const [y, h] = place(map, 'top', 'bottom', 'height', el.offsetTop, el.offsetHeight,"
    "                       viewHeight, docHeight);"
    "  const [x, w] = place(map, 'left', 'right', 'width', el.offsetLeft, el.offsetWidth,"
    "                       viewWidth, docWidth);"
    "  const shiftX = before.left - el.offsetLeft, shiftY = before.top - el.offsetTop;"
    "  const zIndex = getComputedStyle(el).zIndex;"
    "  set(el, 'position', 'absolute'); set(el, 'margin', '0');"
    "  set(el, 'box-sizing', 'border-box'); set(el, 'right', 'auto'); set(el, 'bottom', 'auto');"
    "  set(el, 'left', x + 'px'); set(el, 'top', y + 'px');"
    "  set(el, 'width', w + 'px'); set(el, 'height', h + 'px');"
    "  if (zIndex === 'auto') set(el, 'z-index', '0');"
    // A positioned ancestor moves the box's origin: correct by what moved.
    "  const after = el.getBoundingClientRect();"
    "  const dx = x + shiftX - after.left, dy = y + shiftY - after.top;"
    "  if (Math.abs(dx) >= 0.5) set(el, 'left', (x + dx) + 'px');"
    "  if (Math.abs(dy) >= 0.5) set(el, 'top', (y + dy) + 'px');"
    "}"
    // A watch counts the page's changes, not these, which are still queued.
    "if (st.watch) {"
    "  st.watch.takeRecords();"
    "  st.size = root.scrollWidth + ' ' + root.scrollHeight;"
    "}"
    "return 'done';";

// Anything set to load lazily, or still loading, needs the settle pass; so
// do frames and embedded objects, whose own documents a watch cannot see.
#define ORVANTIS_LOADING                                        \
  "const loading = () => document.readyState !== 'complete'"    \
  "  || (document.fonts && document.fonts.status !== 'loaded')" \
  "  || Array.from(document.images).some((img) =>"              \
  "       !img.complete && (img.currentSrc || img.src));"

const char* const kWatchStillPage = ORVANTIS_STATE ORVANTIS_LOADING
    "if (loading() || document.querySelector('[loading=lazy i], iframe, frame, object, embed'))"
    "  return 'busy';"
    "st.changes = 0;"
    "st.size = root.scrollWidth + ' ' + root.scrollHeight;"
    "st.watch = new MutationObserver((records) => { st.changes += records.length; });"
    "st.watch.observe(document,"
    "  {subtree: true, childList: true, attributes: true, characterData: true});"
    "return 'still';";

const char* const kCheckWatchedPage = ORVANTIS_STATE ORVANTIS_LOADING
    "if (!st.watch) return 'changed';"
    "st.changes += st.watch.takeRecords().length;"
    "const same = st.changes === 0 && !loading()"
    "  && root.scrollWidth + ' ' + root.scrollHeight === st.size;"
    "return same ? 'same' : 'changed';";

#undef ORVANTIS_LOADING

const char* const kRestoreAfterCapture =
    "const st = window.orvantisCapture;"
    "if (!st) return 'done';"
    "if (st.watch) st.watch.disconnect();"
    "if (st.block) window.removeEventListener('scroll', st.block, true);"
    "if (st.sheet) st.sheet.remove();"
    // Setting the attribute first settles the engine's pending copy of the
    // changed inline style, which would otherwise come back as style="".
    "for (const s of st.saved.reverse()) {"
    "  s.el.setAttribute('style', s.style === null ? '' : s.style);"
    "  if (s.style === null) s.el.removeAttribute('style');"
    "}"
    "window.orvantisCapture = null;"
    "return 'done';";

#undef ORVANTIS_STATE

}  // namespace orvantis::capture_scripts
