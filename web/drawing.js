// Drawing gauges as the host's renderer draws them, on canvases, from the module's own
// bitmaps as the server hands them out:
// - static images and icons at their position (an icon shows bitmap id + value, nothing
//   when that bitmap is absent);
// - needles turned clockwise about their pivot: the bitmap's `offset` pixel on the gauge's
//   `position` pixel (pixel centres, hence the halves);
// - sliders moved by their shift in whole pixels;
// - moving images behind the window of their mask (bitmap id + 1 at the position),
//   shifted by the whole pixels the server says (from its left (top) edge on the window's
//   at min to its right (bottom) edge on the window's at max);
// - sprites: the texture's middle on the gauge point `offset`, scaled about its middle,
//   shifted along its own axes in whole pixels, turned about that point, and showing
//   through the mask's window at the position;
// - text in its box filled with the background colour, in the metric twin of
//   "Courier New", sized to fit `chars` characters, placed by the text format;
// - image flag 0x1 leaves pure black out (the server sends such bitmaps "keyed"); flag
//   0x40000000 leaves the element out, its children still drawn. A bitmap the module
//   lacks draws nothing.
// Each gauge paints only its own rectangle, and a slider is never lost off its gauge: one
// shifted wholly out of sight is held at the nearer edge, just inside.
// A gauge is drawn at its own size on a layer of its own, then scaled onto the window in
// one paint, as the host does. Under the gauges lies the window's colour and background.
// Light comes from the server, which has the host's rules: the share of each channel an
// element's image flags get (the server lights the bitmaps itself, exactly as the host
// does) and each text colour as lit; the page only looks them up (see Lighting).

export const BLACK_SEE_THROUGH = 0x1;
export const HIDDEN = 0x40000000;

const TEXT_CENTRE = 0x1, TEXT_RIGHT = 0x2, TEXT_MIDDLE = 0x4, TEXT_BOTTOM = 0x8, TEXT_SINGLE_LINE = 0x20;
export const TEXT_FACE = 'CockpitText';

// The module's bitmaps, each fetched once per look ("plain", "keyed", "window"); a bitmap
// the module lacks answers 404 and stays absent.
export class Bitmaps {
  constructor() {
    this.entries = new Map();
    this.present = new Map();  // module → the ids of its bitmaps the elements may show
    // What is being drawn, as a function that draws it again (set by the page): called
    // when a bitmap it asked for comes, so that only what waited for it is drawn anew.
    this.drawing = null;
  }

  // The layout says which bitmaps the modules have among those the elements may show. A
  // new layout (a reset that changed the panel) forgets the images of the one before.
  know(present) {
    this.present = new Map(Object.entries(present).map(([module, ids]) => [module, new Set(ids)]));
    this.entries.clear();
  }

  // The image when it is there, null while it loads or when the module lacks it; in the
  // light given ([red, green, blue] shares in 256ths; none is all of it).
  get(module, id, look, light = null) {
    if (!Number.isInteger(id) || id < 0 || id > 0xFFFFFFFF) return null;
    if (this.present.get(module)?.has(id) === false) return null;
    return this.image(`bitmap/${module}/${id}/${look}.png`, look === 'window' ? null : light);
  }

  // A window's background picture (the layout's `picture`), likewise.
  picture(url, light = null) {
    return this.image(url, light);
  }

  image(path, light) {
    const url = light && light.some((share) => share !== 256) ? `${path}?light=${light.join(',')}` : path;
    let entry = this.entries.get(url);
    if (!entry) {
      entry = { image: new Image(), ready: false, failed: false, waiting: new Set() };
      entry.image.onload = () => {
        entry.ready = true;
        if (this.entries.get(url) !== entry) return;  // of a layout forgotten meanwhile
        for (const drawAgain of entry.waiting) drawAgain();
        entry.waiting.clear();
      };
      entry.image.onerror = () => { entry.failed = true; };
      entry.image.src = url;
      this.entries.set(url, entry);
    }
    if (!entry.ready && this.drawing) entry.waiting.add(this.drawing);
    return entry.ready ? entry.image : null;
  }

  // Whether every bitmap asked for so far has come (and its frame been asked for) or failed.
  // Not image.complete: that turns true before the load event, whose frame draws the image.
  settled() {
    for (const entry of this.entries.values())
      if (!entry.ready && !entry.failed) return false;
    return true;
  }
}

const lookOf = (flags) => (flags & BLACK_SEE_THROUGH ? 'keyed' : 'plain');

// The light the server told: for an element's image flags, its share of each channel, and
// a colour as that light shows it. Without a word from the server, everything in full.
export class Lighting {
  constructor(told = null) {
    this.told = told;
  }

  lightOf(flags) {
    return this.told?.elements[String(flags & this.told.flags)] ?? null;
  }

  colour(rgb, flags) {
    return this.told?.colours[rgb]?.[String(flags & this.told.flags)] ?? rgb;
  }
}
const fullLight = new Lighting();
const wholePixels = (shift) => (Number.isNaN(shift) ? 0 : Math.round(shift));
const inSight = (start, size, extent) =>
  (start + size <= 0 ? 0 : start >= extent ? Math.max(0, extent - size) : start);
const radians = (degrees) => (Number.isFinite(degrees) ? ((degrees % 360) * Math.PI) / 180 : 0);

// A scratch canvas per mask size, for parts that show through a window: made once, and
// blank between uses (its picture is taken away whole, so nothing is copied to clear it).
const scratches = new Map();
function scratchOfSize(width, height) {
  const key = `${width}x${height}`;
  let canvas = scratches.get(key);
  if (!canvas) {
    canvas = new OffscreenCanvas(width, height);
    scratches.set(key, canvas);
  }
  const ctx = canvas.getContext('2d');
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
  return ctx;
}

// Draws `place` (a function drawing the part in mask coordinates) through the window of
// the mask at the element's position.
function throughWindow(ctx, windowImage, x, y, place) {
  const part = scratchOfSize(windowImage.width, windowImage.height);
  place(part);
  part.setTransform(1, 0, 0, 1, 0, 0);
  part.globalCompositeOperation = 'destination-in';
  part.drawImage(windowImage, 0, 0);
  const picture = part.canvas.transferToImageBitmap();
  ctx.drawImage(picture, x, y);
  picture.close();
}

function drawText(ctx, element, state, lighting) {
  const [boxWidth, boxHeight] = element.box;
  const width = Math.min(boxWidth, 4096), height = Math.min(boxHeight, 4096);
  if (width <= 0 || height <= 0) return;
  const x = element.x, y = element.y;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, width, height);
  ctx.clip();
  ctx.fillStyle = lighting.colour(element.background, state.f ?? 0);
  ctx.fillRect(x, y, width, height);
  // The face advances 0.6 of its size per character.
  const characters = Math.min(Math.max(element.chars, 1), 256);
  const size = Math.min(0.85 * height, (0.9 * width) / (0.6 * characters));
  ctx.font = `${size}px ${TEXT_FACE}`;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  const text = state.t ?? '';
  const metrics = ctx.measureText(text);
  const ascent = metrics.fontBoundingBoxAscent, descent = metrics.fontBoundingBoxDescent;
  const format = element.format;
  let left = x;
  if (format & TEXT_CENTRE) left = x + (width - metrics.width) / 2;
  else if (format & TEXT_RIGHT) left = x + width - metrics.width;
  let top = y;
  if (format & TEXT_SINGLE_LINE) {
    if (format & TEXT_MIDDLE) top = y + (height - (ascent + descent)) / 2;
    else if (format & TEXT_BOTTOM) top = y + height - (ascent + descent);
  }
  ctx.fillStyle = lighting.colour(element.colour, state.f ?? 0);
  ctx.fillText(text, left, top + ascent);
  ctx.restore();
}

export function drawElement(ctx, module, element, state, bitmaps, own = null, lighting = fullLight) {
  const flags = state.f ?? 0;
  const look = lookOf(flags);
  const light = lighting.lightOf(flags);
  switch (element.kind) {
    case 'static': {
      const image = bitmaps.get(module, element.bitmap, look, light);
      if (image) ctx.drawImage(image, element.x, element.y);
      break;
    }
    case 'icon': {
      const image = bitmaps.get(module, state.b ?? element.bitmap, look, light);
      if (image) ctx.drawImage(image, element.x, element.y);
      break;
    }
    case 'needle': {
      const image = bitmaps.get(module, element.bitmap, look, light);
      if (!image) break;
      ctx.save();
      ctx.translate(element.x + 0.5, element.y + 0.5);
      ctx.rotate(radians(state.a ?? 0));
      ctx.translate(-(element.ox + 0.5), -(element.oy + 0.5));
      ctx.drawImage(image, 0, 0);
      ctx.restore();
      break;
    }
    case 'slider': {
      const image = bitmaps.get(module, element.bitmap, look, light);
      if (!image) break;
      let x = element.x + wholePixels(state.x ?? 0), y = element.y + wholePixels(state.y ?? 0);
      if (own) {
        x = inSight(x, image.width, own[0]);
        y = inSight(y, image.height, own[1]);
      }
      ctx.drawImage(image, x, y);
      break;
    }
    case 'moving': {
      const image = bitmaps.get(module, element.bitmap, look, light);
      const mask = bitmaps.get(module, element.bitmap + 1, 'window');
      if (!image || !mask) break;
      const dx = wholePixels(state.x ?? 0), dy = wholePixels(state.y ?? 0);
      throughWindow(ctx, mask, element.x, element.y, (part) => part.drawImage(image, dx, dy));
      break;
    }
    case 'sprite': {
      const texture = bitmaps.get(module, element.bitmap, look, light);
      const mask = bitmaps.get(module, element.bitmap + 1, 'window');
      const [scaleX, scaleY] = element.scale;
      if (!texture || !mask || !(scaleX * scaleY)) break;  // a scale of 0 leaves nothing to draw
      throughWindow(ctx, mask, element.x, element.y, (part) => {
        part.translate(element.ox + 0.5 - element.x, element.oy + 0.5 - element.y);
        part.rotate(radians(state.a ?? 0));
        part.translate(wholePixels(state.x ?? 0), wholePixels(state.y ?? 0));
        part.scale(scaleX, scaleY);
        part.translate(-texture.width / 2, -texture.height / 2);
        part.drawImage(texture, 0, 0);
      });
      break;
    }
    case 'text':
      drawText(ctx, element, state, lighting);
      break;
  }
}

// The elements of a gauge from `first` to before `end`, in tree order, hidden ones left out.
export function drawElements(ctx, gauge, states, bitmaps, first, end, lighting = fullLight) {
  ctx.save();
  if (gauge.own) {
    ctx.beginPath();
    ctx.rect(0, 0, gauge.own[0], gauge.own[1]);
    ctx.clip();
  }
  for (let i = first; i < end; ++i) {
    const state = states[i] ?? {};
    if ((state.f ?? 0) & HIDDEN) continue;
    drawElement(ctx, gauge.module, gauge.elements[i], state, bitmaps, gauge.own, lighting);
  }
  ctx.restore();
}

// Under a window's gauges: its colour, and its background bitmap (the panel.cfg's file=)
// stretched over the whole window as the host stretches it.
export function drawWindowBackground(ctx, window, bitmaps, lighting = fullLight) {
  ctx.fillStyle = lighting.told?.backgrounds[window.number] ?? window.background;
  ctx.fillRect(0, 0, window.width, window.height);
  const picture = window.picture ? bitmaps.picture(window.picture, lighting.told?.panel) : null;
  if (picture) {
    ctx.save();
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(picture, 0, 0, window.width, window.height);
    ctx.restore();
  }
}

// How many leading elements never move: the static images at the bottom of the tree,
// drawn with the window's picture rather than every frame.
export function stillElementCount(gauge) {
  let n = 0;
  while (n < gauge.elements.length && gauge.elements[n].kind === 'static') ++n;
  return n;
}
