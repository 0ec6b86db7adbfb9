// The battle on the page's canvas: the field fills the window (or has the size the address
// gives) and runs at the saver's pace, which the core keeps, and only the rectangles a
// tick drew are copied onto the canvas. The canvas has the field's own pixels; the browser
// enlarges it by the whole pixel scale without smoothing. It rests, ticking and drawing
// nothing, while the page is hidden or a wallpaper program pauses it, and goes on from
// where it stopped.
'use strict';

const StillSeconds = 6;  // with reduced motion: the still frame, this far into a battle

// The battle with the settings given (read again at each start) on the canvas, as the
// address asks (readAddress'); limits: coreLimits'. With still, a running battle's still
// picture until run() is called.
function battleField(core, canvas, address, settings, limits, still) {
  const context = canvas.getContext('2d', { alpha: false });
  let image = null;
  let held = false;
  // Why the battle rests; while any holds no frame is even asked for.
  const rest = { hidden: document.visibilityState === 'hidden', paused: false };
  const resting = () => rest.hidden || rest.paused;
  let frameAsked = false;
  // The least time between frames drawn (a wallpaper program's frame limit), 0 for none;
  // the ticks keep their own clock whatever it is.
  let frameMs = 0;
  let nextFrame = 0;
  // What runs, and what it costs: for the tests and the benchmark.
  const state = {
    starts: 0, ticks: 0, scale: 1, frames: 0, scriptMs: 0, drawMs: 0, copies: 0, copiedPixels: 0,
    failed: false,
  };
  // For the tests: what the draws since the last look handed the canvas ([x, y, width,
  // height] each), and what their drawing calls touched.
  const handed = { rects: [], touchedPixels: 0, touchedRects: 0, peaks: [] };
  const testHooks = address.testHooks;

  // Hands the rectangles of the picture that changed to the canvas.
  function draw() {
    const count = core._tolvane_take_changes();
    if (image.data.buffer !== core.HEAPU8.buffer) makeImage();  // the memory grew
    const heap = core.HEAP32, rects = core._tolvane_change_rects() >> 2;
    state.copies += count;
    for (let i = rects; i < rects + 4 * count; i += 4) {
      context.putImageData(image, 0, 0, heap[i], heap[i + 1], heap[i + 2], heap[i + 3]);
      state.copiedPixels += heap[i + 2] * heap[i + 3];
      if (testHooks) handed.rects.push([heap[i], heap[i + 1], heap[i + 2], heap[i + 3]]);
    }
    if (testHooks) {
      handed.touchedPixels += core._tolvane_touched_pixels();
      handed.touchedRects += core._tolvane_touched_rects();
    }
  }

  // Hands the canvas each ground flash's dome as it was when whole, over the frame: as
  // the eye catches it on a screen drawn directly. The next frame hands the battle's own
  // pixels there again.
  function drawPeaks(count) {
    const heap = core.HEAP32, rects = core._tolvane_peak_rects() >> 2;
    const pixels = core._tolvane_peak_pixels();
    for (let i = rects; i < rects + 5 * count; i += 5) {
      const [x, y, w, h, offset] = heap.subarray(i, i + 5);
      const data = new Uint8ClampedArray(core.HEAPU8.buffer, pixels + 4 * offset, 4 * w * h);
      context.putImageData(new ImageData(data, w, h), x, y);
      if (testHooks) {
        let white = 0;
        for (let p = 0; p < data.length; p += 4) {
          if (data[p] === 255 && data[p + 1] === 255 && data[p + 2] === 255) white++;
        }
        handed.peaks.push({ x, y, w, h, white });
      }
    }
  }

  function makeImage() {
    const w = core._tolvane_width(), h = core._tolvane_height();
    image = new ImageData(
      new Uint8ClampedArray(core.HEAPU8.buffer, core._tolvane_pixels(), w * h * 4), w, h);
  }

  // A new battle for the window's size, as the saver window starts one for its own.
  function start() {
    const ratio = window.devicePixelRatio || 1;
    const scale = core._tolvane_scale_for_dpi(96 * ratio);
    let width, height;
    if (address.field) {
      // The battle's canvas is maxRasterSide pixels a side at most: so is the field times
      // the scale.
      const most = Math.floor(limits.maxRasterSide / scale);
      width = Math.min(address.field.width, most) * scale;
      height = Math.min(address.field.height, most) * scale;
    } else {
      width = Math.max(1, Math.floor(window.innerWidth * ratio));
      height = Math.max(1, Math.floor(window.innerHeight * ratio));
    }
    const seed = address.seed !== null ? address.seed : Math.floor(Date.now() / 1000);
    const used = core._tolvane_start(width, height, scale, seed >>> 0, settings.misailnum,
                                     settings.markers);
    if (!used) {
      state.failed = true;
      return;
    }
    state.failed = false;
    // The field's pixels, each shown as a used x used block of device pixels: the CSS
    // size times the ratio is exactly the canvas times the scale, and pixelated
    // rendering repeats each pixel.
    canvas.width = core._tolvane_width();
    canvas.height = core._tolvane_height();
    canvas.style.width = `${canvas.width * used / ratio}px`;
    canvas.style.height = `${canvas.height * used / ratio}px`;
    makeImage();
    state.starts++;
    state.scale = used;
    state.ticks = 0;
    held = address.ticks !== null || still;
    if (held) {
      const count = still ? StillSeconds * limits.ticksPerSecond : address.ticks;
      core._tolvane_tick(count);
      state.ticks = count;
      core._tolvane_take_peaks();  // a held picture is the last tick's
    }
    draw();
    core._tolvane_restart_ticks(performance.now());
  }

  function askFrame() {
    if (frameAsked || resting()) return;
    frameAsked = true;
    requestAnimationFrame(frame);
  }

  // Runs the ticks that are due, as many as the core's pacer gives a frame, and draws what
  // they changed.
  function frame(now) {
    frameAsked = false;
    askFrame();
    if (held || state.failed || resting()) return;
    if (frameMs) {
      if (now < nextFrame) return;
      // Frames keep the limit's pace on average; after a stall they start afresh.
      nextFrame = now - nextFrame > frameMs ? now + frameMs : nextFrame + frameMs;
    }
    const begin = performance.now();
    const due = core._tolvane_tick_due(now);
    if (!due) return;
    state.ticks += due;
    const drawn = performance.now();
    draw();
    const peaks = core._tolvane_take_peaks();
    if (peaks) drawPeaks(peaks);
    state.frames++;
    const end = performance.now();
    state.drawMs += end - drawn;
    state.scriptMs += end - begin;
  }

  let lastSize = '';
  function resized() {
    if (address.field && image) return;  // a fixed field keeps its battle
    const size = `${window.innerWidth}x${window.innerHeight}@${window.devicePixelRatio}`;
    if (size === lastSize) return;
    lastSize = size;
    start();
  }
  window.addEventListener('resize', resized);

  // Rests for one reason more or one less. Waking, the next tick is due one period on, as
  // at a start: the time rested is not made up, and the canvas keeps its pixels till then.
  function restFor(reason, on) {
    const was = resting();
    rest[reason] = on;
    if (!was || resting()) return;
    core._tolvane_restart_ticks(performance.now());
    nextFrame = 0;
    askFrame();
  }
  document.addEventListener('visibilitychange',
                            () => restFor('hidden', document.visibilityState === 'hidden'));

  return {
    state,
    // Starts the first battle and the frames.
    begin() {
      resized();
      askFrame();
    },
    // A wallpaper program's pause (true) or play (false).
    pause(paused) {
      restFor('paused', paused);
    },
    // At most fps frames a second drawn; 0 (or less) for every frame the display shows.
    limitFrames(fps) {
      frameMs = fps > 0 ? 1000 / fps : 0;
      nextFrame = 0;
      core._tolvane_limit_frames(frameMs);  // a limited frame runs more ticks
    },
    // A new battle, once the first has started.
    restart() {
      if (image) start();
    },
    start,
    // Runs a still picture; false when there was none.
    run() {
      if (!still) return false;
      still = held = false;
      core._tolvane_restart_ticks(performance.now());
      return true;
    },
    // What was handed over since the last call (with testHooks).
    handed() {
      const taken = { ...handed, callCost: core._tolvane_copy_call_cost() };
      Object.assign(handed, { rects: [], touchedPixels: 0, touchedRects: 0, peaks: [] });
      return taken;
    },
    // The field's pixels, as the battle drew them.
    pixels: () => core.HEAPU8.slice(
      core._tolvane_pixels(), core._tolvane_pixels() + 4 * canvas.width * canvas.height),
  };
}
