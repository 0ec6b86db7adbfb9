// What the page's address asks for: ?misailnum=150&markers=0&seed=7 for one visit, and
// &ticks=N and &width=W&height=H for a page that holds one frame of a field of that size.
'use strict';

const MaxTicks = 1000000;

// The address's values, or null for each it leaves out. Bad values are clamped, as the
// settings dialog clamps, or left out. Limits: coreLimits'.
function readAddress(search, limits) {
  const params = new URLSearchParams(search);
  // A whole number clamped into low..high; null when it is none.
  const number = (name, low, high) => {
    const text = params.get(name);
    if (text === null || !/^\s*[+-]?\d+\s*$/.test(text)) return null;
    return Math.min(high, Math.max(low, Number(text)));
  };
  const markers = number('markers', -1e9, 1e9);
  const width = number('width', 1, limits.maxRasterSide);
  const height = number('height', 1, limits.maxRasterSide);
  const address = {
    misailnum: number('misailnum', limits.minMisailNum, limits.maxMisailNum),
    markers: markers === null ? null : markers !== 0 ? 1 : 0,
    seed: number('seed', 0, 0xFFFFFFFF),
    ticks: number('ticks', 0, MaxTicks),
    // The field's size, in pixels of the battle: both or neither.
    field: width !== null && height !== null ? { width, height } : null,
    // The tests' look inside: what each frame handed the canvas, and the field's pixels.
    testHooks: params.has('testhooks'),
  };
  // A page for comparing and screenshotting: the field alone, held after its ticks.
  address.bare = address.ticks !== null || address.field !== null;
  return address;
}
