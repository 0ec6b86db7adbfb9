// The battle's core, tolvane-core.js and its WebAssembly: loading it, and the limits and
// the pace the portable code names, which the page's controls, address and field follow.
'use strict';

// Resolves to the running core. Opened as a file (a desktop's file manager, Lively
// Wallpaper, Wallpaper Engine), the page may not fetch the .wasm: tolvane-core-wasm.js
// holds the same bytes in a script.
async function loadCore() {
  // The core's script itself may be missing: then there is no TolvaneCore.
  if (typeof TolvaneCore !== 'function') throw new Error('no tolvane-core.js');
  if (location.protocol !== 'file:') return TolvaneCore();
  const bytesScript = 'tolvane-core-wasm.js';
  await new Promise((done, fail) => {
    const script = document.createElement('script');
    script.src = bytesScript;
    script.onload = done;
    script.onerror = () => fail(new Error(`no ${bytesScript}`));
    document.head.append(script);
  });
  const wasmBinary = Uint8Array.from(atob(window.TolvaneWasm), (c) => c.charCodeAt(0));
  return TolvaneCore({ wasmBinary });
}

// The enemy limits a user may choose, the first run's limit, the longest side of the
// battle's canvas, and the battle's ticks a second.
function coreLimits(core) {
  const minMisailNum = core._tolvane_min_misailnum();
  const maxMisailNum = core._tolvane_max_misailnum();
  return {
    minMisailNum,
    maxMisailNum,
    defaultMisailNum: core._tolvane_default_misailnum(),
    maxRasterSide: core._tolvane_max_raster_side(),
    ticksPerSecond: core._tolvane_ticks_per_second(),
    // An enemy limit held to those a user may choose, as the settings dialog holds it.
    clampMisailNum: (value) => Math.min(maxMisailNum, Math.max(minMisailNum, value)),
  };
}
