// The diagram's handles: the sample and the white as circles on an overlay that has the diagram's
// viewBox, so that a drag outlives every redraw of the diagram beneath. Mouse, touch and pen drag them
// (pointer events), the arrow keys move a focused one (Shift: ten times farther).
//   makeHandles(overlay, frame, {moved(which, x, y), at(which)}) -> {place(svg, sample, white, frame)}
// `which` is 'sample' or 'white'; `frame` is calcframe.frame, or the redrawn diagram's
// (calcframe.frameOf: a zoomed one); at(which) is the point now, as the fields say it (several keys
// may come before the next redraw).
function makeHandles(overlay, wholeFrame, hooks) {
  'use strict';
  const svgNs = 'http://www.w3.org/2000/svg';
  const ids = { sample: 'sample-handle', white: 'white-handle' };
  const whichOf = (element) => (element.id === ids.sample ? 'sample' : 'white');

  function circle(which, label) {
    let c = document.getElementById(ids[which]);
    if (c === null) {
      c = document.createElementNS(svgNs, 'circle');
      c.id = ids[which];
      c.setAttribute('tabindex', '0');
      c.setAttribute('role', 'slider');
      c.setAttribute('aria-label', label);
      overlay.appendChild(c);
    }
    return c;
  }
  let frame = wholeFrame;
  const clamp = (p) => [Math.min(Math.max(p[0], frame.x0), frame.x1), Math.min(Math.max(p[1], frame.y0), frame.y1)];
  const toPx = (p) => [frame.left + (p[0] - frame.x0) * frame.scale, frame.top + (frame.y1 - p[1]) * frame.scale];

  function draw(c, at, r, style) {
    const [x, y] = toPx(clamp(at));
    for (const [k, v] of Object.entries({ cx: x, cy: y, r, ...style })) c.setAttribute(k, v);
    c.setAttribute('aria-valuenow', String(at[0]));  // a slider in two dimensions: x, with both in the text
    c.setAttribute('aria-valuetext', `x ${at[0]}, y ${at[1]}`);
  }

  // After each redraw: the overlay takes the diagram's viewBox and shown size, the handles their points.
  function place(svg, sample, white, drawnFrame) {
    frame = drawnFrame || wholeFrame;
    const box = svg.getBoundingClientRect();
    const viewBox = svg.getAttribute('viewBox');
    overlay.setAttribute('viewBox', viewBox);
    overlay.style.height = box.height + 'px';
    // At least 14 CSS pixels of radius, a fingertip's, however small the diagram is shown.
    const r = String(Math.max(11, box.width > 0 ? 14 * Number(viewBox.split(' ')[2]) / box.width : 11));
    draw(circle('sample', 'sample: arrow keys move it'), sample, r,
      { fill: 'rgba(31, 78, 156, 0.18)', stroke: '#1f4e9c', 'stroke-width': '1.5' });
    const w = circle('white', 'white point: arrow keys move it');
    // A zoomed frame that leaves the white out draws no handle for it (one at the edge would be elsewhere).
    const shown = white.every(Number.isFinite) &&
      (frame === wholeFrame || (white[0] >= frame.x0 && white[0] <= frame.x1 && white[1] >= frame.y0 && white[1] <= frame.y1));
    w.style.display = shown ? '' : 'none';
    if (shown) {
      draw(w, white, r, { fill: 'rgba(0, 0, 0, 0.06)', stroke: '#222', 'stroke-width': '1.5', 'stroke-dasharray': '3 2' });
    }
  }

  function chromaticityAt(event) {
    const p = overlay.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    const q = p.matrixTransform(overlay.getScreenCTM().inverse());
    return [frame.x0 + (q.x - frame.left) / frame.scale, frame.y1 - (q.y - frame.top) / frame.scale];
  }

  let dragging = null;
  overlay.addEventListener('pointerdown', (event) => {
    if (!(event.target instanceof SVGCircleElement)) return;
    dragging = whichOf(event.target);
    try { event.target.setPointerCapture(event.pointerId); } catch (e) { /* a pointer the browser does not track */ }
    event.target.focus();
    event.preventDefault();
  });
  overlay.addEventListener('pointermove', (event) => {
    if (dragging !== null) hooks.moved(dragging, ...chromaticityAt(event));
  });
  const endDrag = () => { dragging = null; };
  overlay.addEventListener('pointerup', endDrag);
  overlay.addEventListener('pointercancel', endDrag);
  overlay.addEventListener('keydown', (event) => {
    const step = event.shiftKey ? 0.01 : 0.001;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] }[event.key];
    if (d === undefined || !(event.target instanceof SVGCircleElement)) return;
    event.preventDefault();
    const which = whichOf(event.target);
    const from = hooks.at(which);
    if (from.every(Number.isFinite)) hooks.moved(which, from[0] + d[0], from[1] + d[1]);
  });

  return { place };
}
