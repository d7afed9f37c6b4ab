// The capture's page functions. Installed once per document in the script
// world "orvantis-capture", apart from the page's own scripts: the page can
// neither see their state nor replace what they call; the document is
// shared. The engine calls them by name through call.js, with the
// arguments as a JSON array; each returns a JSON-able value or nothing.
'use strict';

(() => {
  if (window.orvantisCapture) return;

  // What a capture changed, to be undone: each element's style attribute is
  // saved before its first change and put back as it was, so the page's own
  // inline styles survive.
  let capture = null;
  const state = () => capture || (capture = {saved: [], areas: [], block: null, sheets: null});

  const keep = (st, el) => {
    if (!st.saved.some((s) => s.el === el))
      st.saved.push({el: el, style: el.getAttribute('style')});
  };
  const set = (st, el, property, value) => {
    keep(st, el);
    el.style.setProperty(property, value, 'important');
  };
  // Sets each {property: value} of `styles`, in order.
  const setEach = (st, el, styles) => {
    for (const [property, value] of Object.entries(styles)) set(st, el, property, value);
  };

  // Every element under `root` and in the open shadow trees of those
  // elements (a page's components keep their parts there); closed ones
  // cannot be reached.
  const allElements = (root) => {
    const found = [];
    const walk = (node) => {
      for (const el of node.querySelectorAll('*')) {
        found.push(el);
        if (el.shadowRoot) walk(el.shadowRoot);
      }
    };
    walk(root);
    return found;
  };
  const shadowRoots = () => allElements(document).filter((el) => el.shadowRoot).map(
      (el) => el.shadowRoot);

  // The box an element is laid out in: its slot, its parent, or the host of
  // the shadow tree it heads.
  const parentOf = (el) => el.assignedSlot || el.parentElement ||
      (el.parentNode && el.parentNode.host ? el.parentNode.host : null);

  // The element that scrolls the page, in standards and quirks mode alike;
  // the body is not it in standards mode.
  const scroller = () => document.scrollingElement || document.documentElement;

  // Anything set to load lazily, or still loading, needs the settle pass; so
  // do frames and embedded objects, whose own documents a watch cannot see.
  const loading = () => document.readyState !== 'complete' ||
      (document.fonts && document.fonts.status !== 'loaded') ||
      Array.from(document.images).some((img) => !img.complete && (img.currentSrc || img.src));

  const sizeOf = (root) => root.scrollWidth + ' ' + root.scrollHeight;

  // The element that scrolls a frame's document, when the frame's document
  // can be read (same origin) and the frame lets it scroll; else null.
  const frameScroller = (frame) => {
    let doc = null;
    try {
      doc = frame.contentDocument;
    } catch (e) {
      return null;
    }
    if (!doc || !doc.documentElement || /^no$/i.test(frame.getAttribute('scrolling') || ''))
      return null;
    return doc.scrollingElement || doc.documentElement;
  };

  // An overflow value with which a box scrolls its content.
  const scrollingOverflow = /^(auto|scroll|overlay)$/;
  const scrollsOnItsOwn = (el) => scrollingOverflow.test(getComputedStyle(el).overflowY);

  // A document's view scrolls unless its root or body says it must not.
  const frameDocumentScrolls = (scrolling) => {
    const doc = scrolling.ownerDocument;
    return ![doc.documentElement, doc.body].some(
        (el) => el && /^(hidden|clip)$/.test(doc.defaultView.getComputedStyle(el).overflowY));
  };

  // Resolves once `frame` has loaded, or after `timeout` ms.
  const loaded = (frame, timeout) => new Promise((done) => {
    const late = setTimeout(done, timeout);
    frame.addEventListener('load', () => {
      clearTimeout(late);
      done();
    }, {once: true});
  });

  // Makes `frame` as tall as its document (measured again until it holds,
  // for content sized by the frame); returns how much it grew.
  const growFrame = (st, frame) => {
    const inner = frameScroller(frame);
    const before = frame.getBoundingClientRect().height;
    if (!inner) return 0;
    inner.scrollTop = 0;
    setEach(st, frame, {'box-sizing': 'content-box', 'max-height': 'none', 'min-height': '0'});
    for (let round = 0; round < 3 && inner.scrollHeight > inner.clientHeight; ++round) {
      const cs = getComputedStyle(frame);
      const height = frame.clientHeight - parseFloat(cs.paddingTop) -
          parseFloat(cs.paddingBottom) + inner.scrollHeight - inner.clientHeight;
      set(st, frame, 'height', height + 'px');
    }
    return frame.getBoundingClientRect().height - before;
  };

  // A frameset is as large as the view whatever its frames hold, so its
  // frames cannot grow. While captured, a layer over it shows each frame
  // again as an inline frame at its place, loaded anew from the frame's
  // address; `main` grows to its document's height, frames below it move
  // down with it, and a spacer lets the document scroll that far.
  const unrollFrameset = async (st, main) => {
    const frames = Array.from(document.querySelectorAll('frame'));
    const growing = main.getBoundingClientRect();
    const copies = frames.map((frame) => {
      const r = frame.getBoundingClientRect();
      const copy = document.createElement('iframe');
      copy.style.cssText = 'position: absolute; border: 0; margin: 0; padding: 0;' +
          ' background: #fff; left: ' + r.left + 'px; top: ' + r.top + 'px; width: ' + r.width +
          'px; height: ' + r.height + 'px';
      let address = frame.src;
      try {
        address = frame.contentWindow.location.href;
      } catch (e) {
        // Another origin's frame: its own address.
      }
      copy.src = address;
      return copy;
    });
    st.layer = document.createElement('div');
    st.layer.style.cssText = 'position: absolute; left: 0; top: 0; right: 0; margin: 0;' +
        ' padding: 0; border: 0; z-index: 2147483647';
    st.layer.append(...copies);
    document.documentElement.appendChild(st.layer);
    await Promise.all(copies.map((copy) => loaded(copy, 10000)));
    const grow = growFrame(st, copies[frames.indexOf(main)]);
    frames.forEach((frame, i) => {
      if (frame.getBoundingClientRect().top >= growing.bottom)
        set(st, copies[i], 'top', parseFloat(copies[i].style.top) + grow + 'px');
    });
    st.spacer = document.createElement('div');
    st.spacer.style.cssText = 'height: ' + grow + 'px; margin: 0; padding: 0; border: 0';
    document.documentElement.appendChild(st.spacer);
  };

  const setAttribute = (el, name, value) => {
    if (value === null)
      el.removeAttribute(name);
    else
      el.setAttribute(name, value);
  };

  // Held scroll events are not all a page sees of the capture's scrolling:
  // its intersection observers and animation frames see it too, and restyle
  // the page (a header marked as stuck, a section as current). While held,
  // each attribute the page changes is set back before it is drawn, to its
  // value at the top, where the capture leaves the page again: what the page
  // set for a place further down does not hold there. Image sources may
  // change, so late images still come in.
  const holdAttributes = (st) => {
    // Last change first, so each attribute ends as before the first.
    st.setBack = (records) => {
      for (const r of records.reverse()) {
        if (!/^(src|srcset|sizes)$/.test(r.attributeName))
          setAttribute(r.target, r.attributeName, r.oldValue);
      }
    };
    st.hold = new MutationObserver((records) => {
      st.setBack(records);
      st.hold.takeRecords();  // the setting back
    });
    for (const root of [document, ...shadowRoots()])
      st.hold.observe(root, {subtree: true, attributes: true, attributeOldValue: true});
  };

  // Style rules that hide every scroll bar and scroll indicator, of the page
  // and of its boxes, without moving anything: a bar keeps the room it takes
  // (none when bars are laid over the content), drawn empty. The engine
  // shows a box's indicator for a while after it was scrolled, and a tile
  // drawn then would keep it.
  const hiddenScrollBars = () => {
    const probe = document.createElement('div');
    probe.style.cssText = 'position:absolute;top:-999px;width:99px;height:99px;overflow:scroll';
    document.documentElement.appendChild(probe);
    const room = probe.offsetWidth - probe.clientWidth;
    probe.remove();
    return ' ::-webkit-scrollbar { width: ' + room + 'px !important; height: ' + room +
        'px !important; background: transparent !important; }' +
        ' ::-webkit-scrollbar-thumb, ::-webkit-scrollbar-track, ::-webkit-scrollbar-corner,' +
        ' ::-webkit-scrollbar-button { background: transparent !important;' +
        ' border-color: transparent !important; }';
  };

  // Whether the document scrolls, or shows a scroll bar.
  const documentScrolls = () => {
    const root = scroller();
    return root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth ||
        window.innerWidth > root.clientWidth || window.innerHeight > root.clientHeight;
  };

  // Turns the view's own scroll bar off, where it is laid over the content
  // (so nothing moves), and returns whether it did. Its indicator, which
  // the engine draws after each scroll, is in what the view shows, though
  // not in a snapshot; the style rules above do not reach it once it is
  // there. The view takes its overflow from the root element, or from the
  // body when the root's is visible: that element's becomes hidden, which
  // still lets a script scroll.
  const viewBarOff = (st) => {
    const html = document.documentElement, body = document.body;
    const visible = (el) => {
      const cs = getComputedStyle(el);
      return cs.overflowX === 'visible' && cs.overflowY === 'visible';
    };
    const s = scroller();
    // Bars that take room are drawn empty by the rules above.
    if (window.innerWidth > s.clientWidth || window.innerHeight > s.clientHeight) return false;
    const fromBody = visible(html) && body && body.localName === 'body' && !visible(body);
    set(st, fromBody ? body : html, 'overflow', 'hidden');
    return true;
  };

  // Whether `el` may draw a scroll bar or a scroll indicator of its own.
  const mayShowScrollBar = (el, cs) => /^(textarea|select)$/.test(el.localName) ||
      scrollingOverflow.test(cs.overflowX) || scrollingOverflow.test(cs.overflowY);

  // Adds a style element with `text` to the document and a copy of it to
  // each open shadow tree, whose rules the document's do not reach.
  const addSheet = (st, text) => {
    const sheet = document.createElement('style');
    sheet.textContent = text;
    document.documentElement.appendChild(sheet);
    st.sheets.push(sheet, ...shadowRoots().map((root) => root.appendChild(sheet.cloneNode(true))));
  };

  // Fixed inside a transformed, filtered or contained ancestor already
  // scrolls with the page.
  const inLocalFrame = (el) => {
    for (let a = parentOf(el); a; a = parentOf(a)) {
      const cs = getComputedStyle(a);
      if (cs.transform !== 'none' || cs.perspective !== 'none' || cs.filter !== 'none' ||
          /paint|layout|strict|content/.test(cs.contain) ||
          /transform|perspective|filter/.test(cs.willChange))
        return true;
    }
    return false;
  };

  const offsetOf = (map, property) => {
    const v = map ? map.get(property) : null;
    if (v instanceof CSSKeywordValue) return v.value === 'auto' ? {auto: true} : {};
    if (v instanceof CSSUnitValue && v.unit === 'percent') return {percent: v.value};
    return {};
  };

  // Position and size along one axis: `start` and `size` as laid out in the
  // view of `view` pixels, the document `whole` pixels long.
  const place = (map, near, far, extent, start, size, view, whole) => {
    const grow = whole - view;
    const n = offsetOf(map, near), f = offsetOf(map, far), e = offsetOf(map, extent);
    const part = (s) => s.percent !== undefined ? s.percent / 100 * grow : 0;
    let length = size + part(e);
    if (n.auto === undefined && f.auto === undefined && e.auto)
      length = size + grow - part(n) - part(f);
    let at = start + part(n);
    if (n.auto && f.auto === undefined) at = start + grow - part(f) - (length - size);
    return [at, length];
  };

  // Whether a text field or editable element has the focus, so a caret may
  // be drawn, looking into the open shadow trees it is in.
  const editing = () => {
    let el = document.activeElement;
    while (el && el.shadowRoot && el.shadowRoot.activeElement) el = el.shadowRoot.activeElement;
    return !!el && (el.isContentEditable || /^(input|textarea)$/i.test(el.localName));
  };

  // Resolves true once the page has drawn a frame and run the tasks that
  // frame queued, false when none came within half a second (a hidden
  // view draws none). The engine draws a frame, hands it to the view, and
  // only then runs those tasks, so a reply sent from one of them reaches
  // the view after the frame.
  const nextFrame = () => new Promise((done) => {
    const late = setTimeout(() => done(false), 500);
    requestAnimationFrame(() => setTimeout(() => {
                            clearTimeout(late);
                            done(true);
                          }, 0));
  });

  const functions = {
    // Resolves once the page has drawn a frame (and run the tasks that frame
    // queued, such as intersection observers), or after half a second.
    async waitForRendering() {
      await nextFrame();
    },

    // Resolves true once the page has drawn a frame and handed it to the
    // view, false when no frame came within half a second. False at once,
    // with no frame asked for, where the view may show the engine's scroll
    // indicator over the page: unless the page is prepared for capture and
    // either its bar is off or it does not scroll.
    async showFrame() {
      return !!capture && !!capture.sheets && (capture.barsOff || !documentScrolls()) &&
          nextFrame();
    },

    // Waits up to `timeout` ms for images being loaded that take part in the
    // layout, and for web fonts; true when they all arrived.
    async waitForPendingContent(timeout) {
      const pending = Array.from(document.images)
                          .filter(
                              (img) => !img.complete && (img.currentSrc || img.src) &&
                                  img.getClientRects().length > 0);
      let arrived = false;
      const all = Promise.all(pending.map((img) => img.decode().catch(() => null)))
                      .then(() => document.fonts ? document.fonts.ready : null)
                      .then(() => {
                        arrived = true;
                      });
      await Promise.race([all, new Promise((done) => setTimeout(done, timeout))]);
      return arrived;
    },

    // The elements that scroll their content vertically and cover part of
    // the visible area, the largest area first, as {area, scrollHeight,
    // clientHeight}; kept for unrollScrollArea.
    findScrollAreas() {
      const st = state();
      const root = scroller();
      const width = root.clientWidth, height = root.clientHeight;
      const found = [];
      for (const el of document.body ? allElements(document.body) : []) {
        // A frame whose document scrolls is such an area too; it is
        // measured by that document.
        const inner = /^i?frame$/i.test(el.localName) ? frameScroller(el) : el;
        if (!inner || inner.scrollHeight <= inner.clientHeight + 1) continue;
        if (!(inner === el ? scrollsOnItsOwn(el) : frameDocumentScrolls(inner))) continue;
        const r = el.getBoundingClientRect();
        const w = Math.min(r.right, width) - Math.max(r.left, 0);
        const h = Math.min(r.bottom, height) - Math.max(r.top, 0);
        if (w <= 0 || h <= 0) continue;
        found.push({el: el, inner: inner, area: Math.round(w * h)});
      }
      found.sort((a, b) => b.area - a.area);
      st.areas = found.slice(0, 16).map((f) => f.el);
      return found.slice(0, 16).map((f) => ({
                                      area: f.area,
                                      scrollHeight: f.inner.scrollHeight,
                                      clientHeight: f.inner.clientHeight,
                                    }));
    },

    // Gives the area found at `index` and its ancestors their content's
    // height: no height limit, no clipping, fixed or absolute ones placed in
    // the document.
    async unrollScrollArea(index) {
      const st = state();
      const area = st.areas[index];
      if (!area) return;
      if (area.localName === 'frame') {
        await unrollFrameset(st, area);
        return;
      }
      const inner = /^iframe$/i.test(area.localName) ? frameScroller(area) : null;
      if (inner) {
        growFrame(st, area);
      } else {
        area.scrollTop = 0;
      }
      for (let el = inner ? parentOf(area) : area; el; el = parentOf(el)) {
        const position = getComputedStyle(el).position;
        setEach(st, el, {
          'height': 'auto',
          'max-height': 'none',
          'overflow': 'visible',
          'contain': 'none',
          'flex-basis': 'auto',
        });
        // A fixed box never makes the document longer; an absolute one does.
        if (position === 'fixed' || position === 'absolute')
          setEach(st, el, {'position': 'absolute', 'bottom': 'auto'});
      }
    },

    // Freezes the page for drawing: scroll events stopped before the page's
    // handlers see them (when `hold`), animations, transitions, the caret and
    // scroll snapping off, sticky elements at their place in the flow, fixed
    // elements placed on the whole document as if it were the view.
    //
    // Fixed elements: the engine draws a whole document as if its view were
    // the document's size. So a box fixed by its top edge stays where it is
    // at the top of the page, one fixed by its bottom edge moves to the
    // document's bottom, one fixed by both edges stretches over the
    // document, and offsets and sizes in percent take the document's size as
    // their base. Each box becomes absolute at that place, keeping its
    // border-box size; its old place is left empty, as fixed boxes take no
    // room in the flow.
    prepareForCapture(hold) {
      const st = state();
      const root = scroller();
      if (st.sheets) return;
      st.sheets = [];
      if (hold) {
        st.block = (event) => event.stopImmediatePropagation();
        window.addEventListener('scroll', st.block, true);
      }
      // Each rule below restyles every element, and the view is then painted
      // anew (a tenth of a second on a page of a few thousand, most of a
      // trivial page's cost), so each is added only where it can matter.
      // The rule that freezes animations, transitions and the caret: a
      // watched page (live handlers) that animates nothing and shows no
      // caret is drawn without it, as whatever it starts changes its
      // document, and the watch then has it drawn again, held and frozen.
      const freeze = hold || !document.getAnimations || document.getAnimations().length > 0 ||
          editing();
      // Scroll snapping and the scroll bars' rules, for a page the capture
      // scrolls or that shows a bar of its own; a page within its view
      // whose boxes cannot scroll needs neither.
      const scrolls = documentScrolls();
      const scrollRules = () =>
          ' html, body { scroll-snap-type: none !important; scroll-behavior: auto !important; }' +
          hiddenScrollBars();
      const frozen = freeze ? '*, *::before, *::after {' +
              ' animation-play-state: paused !important;' +
              ' transition: none !important;' +
              ' caret-color: transparent !important; }' :
                              '';
      if (frozen || scrolls) addSheet(st, frozen + (scrolls ? scrollRules() : ''));
      let barsInBoxes = false;
      const sticky = [], fixed = [];
      for (const el of allElements(document)) {
        const cs = getComputedStyle(el);
        const position = cs.position;
        if (position === 'sticky' || position === '-webkit-sticky')
          sticky.push(el);
        else if (position === 'fixed')
          fixed.push(el);
        if (!scrolls && !barsInBoxes) barsInBoxes = mayShowScrollBar(el, cs);
      }
      // Found only now, on a page that is rarely large (or made longer by
      // the freezing).
      if (!scrolls && (barsInBoxes || documentScrolls())) addSheet(st, scrollRules());
      // A document that does not scroll shows no bar; restyling its root
      // would cost a paint for nothing.
      st.barsOff = documentScrolls() && viewBarOff(st);
      // Relative without offsets keeps the box, its stacking and the
      // containing block of its positioned children exactly as at the top.
      for (const el of sticky) {
        set(st, el, 'position', 'relative');
        for (const side of ['top', 'bottom', 'left', 'right']) set(st, el, side, 'auto');
      }
      const docWidth = root.scrollWidth, docHeight = root.scrollHeight;
      const viewWidth = root.clientWidth, viewHeight = root.clientHeight;
      for (const el of fixed) {
        if (el.getClientRects().length === 0 || inLocalFrame(el)) continue;
        // A drawer parked beyond the view, or a hidden panel, is nothing a
        // person can scroll to: left fixed, it is never drawn and never
        // widens the page.
        const seen = el.getBoundingClientRect();
        if (seen.right <= 0 || seen.bottom <= 0 || seen.left >= viewWidth ||
            seen.top >= viewHeight || getComputedStyle(el).visibility === 'hidden')
          continue;
        const map = el.computedStyleMap ? el.computedStyleMap() : null;
        const before = el.getBoundingClientRect();
        const [y, h] = place(
            map, 'top', 'bottom', 'height', el.offsetTop, el.offsetHeight, viewHeight, docHeight);
        const [x, w] = place(
            map, 'left', 'right', 'width', el.offsetLeft, el.offsetWidth, viewWidth, docWidth);
        const shiftX = before.left - el.offsetLeft, shiftY = before.top - el.offsetTop;
        const zIndex = getComputedStyle(el).zIndex;
        setEach(st, el, {
          'position': 'absolute',
          'margin': '0',
          'box-sizing': 'border-box',
          'right': 'auto',
          'bottom': 'auto',
          'left': x + 'px',
          'top': y + 'px',
          'width': w + 'px',
          'height': h + 'px',
        });
        if (zIndex === 'auto') set(st, el, 'z-index', '0');
        // A positioned ancestor moves the box's origin: correct by what moved.
        const after = el.getBoundingClientRect();
        const dx = x + shiftX - after.left, dy = y + shiftY - after.top;
        if (Math.abs(dx) >= 0.5) set(st, el, 'left', (x + dx) + 'px');
        if (Math.abs(dy) >= 0.5) set(st, el, 'top', (y + dy) + 'px');
      }
      if (hold) holdAttributes(st);
      // A watch counts the page's changes, not these, which are still queued.
      if (st.watch) {
        st.watch.takeRecords();
        st.size = sizeOf(root);
      }
    },

    // False when the page is loading anything, has anything set to load
    // lazily or holds frames or embedded objects; else starts counting the
    // page's changes to its document and returns true.
    watchStillPage() {
      const st = state();
      const root = scroller();
      const waits = '[loading=lazy i], iframe, frame, object, embed';
      if (loading() || [document, ...shadowRoots()].some((root) => root.querySelector(waits)))
        return false;
      st.changes = 0;
      st.size = sizeOf(root);
      st.watch = new MutationObserver((records) => {
        st.changes += records.length;
      });
      for (const root of [document, ...shadowRoots()]) {
        st.watch.observe(
            root, {subtree: true, childList: true, attributes: true, characterData: true});
      }
      return true;
    },

    // Whether the watched page changed anything in its document or its size,
    // or loads anything; true when there is no watch.
    checkWatchedPage() {
      const st = state();
      const root = scroller();
      if (!st.watch) return true;
      st.changes += st.watch.takeRecords().length;
      return !(st.changes === 0 && !loading() && sizeOf(root) === st.size);
    },

    // Undoes the freezing and the unrolling and ends a watch: every changed
    // style attribute back as it was.
    restoreAfterCapture() {
      const st = capture;
      if (!st) return;
      if (st.watch) st.watch.disconnect();
      if (st.hold) {
        st.setBack(st.hold.takeRecords());
        st.hold.disconnect();
      }
      if (st.block) window.removeEventListener('scroll', st.block, true);
      for (const sheet of st.sheets || []) sheet.remove();
      if (st.layer) st.layer.remove();
      if (st.spacer) st.spacer.remove();
      // Setting the attribute first settles the engine's pending copy of the
      // changed inline style, which would otherwise come back as style="".
      for (const s of st.saved.reverse()) {
        s.el.setAttribute('style', s.style === null ? '' : s.style);
        if (s.style === null) s.el.removeAttribute('style');
      }
      capture = null;
    },

    // The page's size, the visible area (scroll bars included), the scroll
    // position and the vertical scroll bar's width, in CSS pixels.
    measure() {
      const s = scroller();
      const scrollBar = Math.max(0, window.innerWidth - s.clientWidth);
      return {
        scrollWidth: s.scrollWidth,
        scrollHeight: s.scrollHeight,
        visibleWidth: s.clientWidth + scrollBar,
        visibleHeight: s.clientHeight + Math.max(0, window.innerHeight - s.clientHeight),
        scrollLeft: Math.round(s.scrollLeft),
        scrollTop: Math.round(s.scrollTop),
        scrollBarWidth: scrollBar,
      };
    },

    // Scrolls the page at once and returns where it got to.
    scrollTo(left, top) {
      const s = scroller();
      window.scrollTo({left: left, top: top, behavior: 'instant'});
      return {left: Math.round(s.scrollLeft), top: Math.round(s.scrollTop)};
    },

    // checkWatchedPage, then scrollTo, as one call: {changed, left, top}.
    checkThenScrollTo(left, top) {
      const changed = functions.checkWatchedPage();
      return Object.assign({changed: changed}, functions.scrollTo(left, top));
    },

    // scrollTo (checkThenScrollTo when `check`), then showFrame, as one
    // call: {changed, left, top, shown}.
    async scrollThenShow(left, top, check) {
      const reached = check ? functions.checkThenScrollTo(left, top) : functions.scrollTo(left, top);
      return Object.assign(reached, {shown: await functions.showFrame()});
    },

    hasHtmlDocument() {
      return document.documentElement !== null;
    },

    // The border boxes of the elements matching each of `selectors` in turn,
    // in device pixels (`scale` to a CSS pixel) of the document from its top
    // left corner, the edges rounded outwards, as {boxes: [{left, top,
    // right, bottom}]}; {invalid: selector} for one the page cannot read.
    elementBoxes(selectors, scale) {
      // A 64th of a pixel is layout's own unit; finer is rounding noise.
      const device = (css) => Math.round(css * scale * 64) / 64;
      const boxes = [];
      for (const selector of selectors) {
        let found;
        try {
          found = document.querySelectorAll(selector);
        } catch (e) {
          return {invalid: selector};
        }
        for (const el of found) {
          const r = el.getBoundingClientRect();
          boxes.push({
            left: Math.floor(device(r.left + window.scrollX)),
            top: Math.floor(device(r.top + window.scrollY)),
            right: Math.ceil(device(r.right + window.scrollX)),
            bottom: Math.ceil(device(r.bottom + window.scrollY)),
          });
        }
      }
      return {boxes: boxes};
    },

    // Gives each box around the first element matching `selector` that
    // scrolls its content, and their ancestors, their content's height, as
    // unrollScrollArea does, so the element is laid out whole in the
    // document.
    unrollAround(selector) {
      let el = null;
      try {
        el = document.querySelector(selector);
      } catch (e) {
        return;
      }
      const st = state();
      for (let a = el ? parentOf(el) : null; a; a = parentOf(a)) {
        if (a === document.body || a === document.documentElement) break;
        if (a.scrollHeight <= a.clientHeight + 1 && a.scrollWidth <= a.clientWidth + 1) continue;
        if (!scrollsOnItsOwn(a) && !scrollingOverflow.test(getComputedStyle(a).overflowX))
          continue;
        a.scrollTop = 0;
        a.scrollLeft = 0;
        for (let b = a; b; b = parentOf(b)) {
          setEach(st, b, {
            'height': 'auto',
            'max-height': 'none',
            'overflow': 'visible',
            'contain': 'none',
            'flex-basis': 'auto',
          });
        }
      }
      // The capture's own changes, which holding the page must not undo.
      if (st.hold) st.hold.takeRecords();
    },

    // Hides, without removing, every element matching any of `selectors`, so
    // the page keeps its layout and height.
    hideElements(selectors) {
      for (const selector of selectors) {
        document.querySelectorAll(selector).forEach(
            (e) => e.style.setProperty('visibility', 'hidden', 'important'));
      }
    },
  };

  window.orvantisCapture = {
    // Runs the function `name` with the arguments of the JSON array `args`;
    // its result comes back as {value}, so a missing module (null) is told
    // apart from a function that returns nothing.
    async call(name, args) {
      return {value: await functions[name](...JSON.parse(args))};
    },
  };
})();
