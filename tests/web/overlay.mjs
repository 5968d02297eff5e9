// Reads the sketch's overlay from a picture as the desktop end-to-end tests do: every 8 x 14
// cell, where the font's layout puts it, must equal a glyph of the same console font exactly
// (a pixel is set when it has exactly the text's colour). The font is read here from its
// file, independently of stage's table.
import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';

export const fontFile = process.env.SWARM_FONT_FILE ?? '/usr/share/consolefonts/Lat15-Fixed14.psf.gz';
const cellWidth = 8;
const cellHeight = 14;
const lineHeight = 13.6; // stage's line advance
const ascent = 11; // the pen's y is the baseline, 11 rows below the cell's top

let glyphs; // character code 32..126 -> 14 rows of 8 bits, read once

// PSF1: magic 36 04, mode, bytes per glyph; 256 (512 with mode bit 0) glyphs; with mode
// bit 1 a table of code points per glyph, each list ended by FFFF (FFFE starts sequences).
function fontGlyphs() {
  if (glyphs) return glyphs;
  const psf = gunzipSync(readFileSync(fontFile));
  if (psf[0] !== 0x36 || psf[1] !== 0x04 || psf[3] !== cellHeight) {
    throw new Error(`${fontFile} is no 8 x ${cellHeight} PSF1 font`);
  }
  const count = psf[2] & 1 ? 512 : 256;
  const glyph = (i) => Array.from(psf.subarray(4 + i * cellHeight, 4 + (i + 1) * cellHeight));
  glyphs = new Map();
  let offset = 4 + count * cellHeight;
  for (let i = 0; i < count && psf[2] & 2; ++i) {
    let inSequence = false;
    for (;;) {
      const unit = psf.readUInt16LE(offset);
      offset += 2;
      if (unit === 0xffff) break;
      if (unit === 0xfffe) inSequence = true;
      else if (!inSequence && unit >= 32 && unit < 127 && !glyphs.has(unit)) glyphs.set(unit, glyph(i));
    }
  }
  return glyphs;
}

const round = (v) => Math.floor(v + 0.5);
const blank = new Array(cellHeight).fill(0);
const same = (a, b) => a.every((row, i) => row === b[i]);

function cellBits(picture, left, top, hex) {
  const bits = [];
  for (let row = 0; row < cellHeight; ++row) {
    let byte = 0;
    for (let col = 0; col < cellWidth; ++col) {
      const x = left + col;
      const y = top + row;
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.hexAt(x, y) === hex) {
        byte |= 0x80 >> col;
      }
    }
    bits.push(byte);
  }
  return bits;
}

// Lines are 13 or 14 pixels apart while cells are 14 tall, so a line's top row may be the
// last row of the line above: that row holds the candidate's row and the line above's
// together. Rows that the line below may cover (from belowRow on) need only hold the
// candidate's pixels.
function fits(seen, candidate, above, aboveOffset, belowRow) {
  for (let row = 0; row < cellHeight; ++row) {
    let want = candidate[row];
    if (row + aboveOffset < cellHeight) want |= above[row + aboveOffset];
    if (row >= belowRow ? (seen[row] & want) !== want : seen[row] !== want) return false;
  }
  return true;
}

// A picture of `scale` of its pixels to one of the window's, read at each window pixel's
// middle: a framebuffer that the view is scaled onto by a whole number.
function windowPixels(picture, scale) {
  const at = (v) => Math.floor((v + 0.5) * scale);
  return {
    width: Math.floor(picture.width / scale),
    height: Math.floor(picture.height / scale),
    hexAt: (x, y) => picture.hexAt(at(x), at(y)),
  };
}

/// The `lines` lines of text drawn in colour `hex` with the pen at (x, y) of the window; a
/// cell that matches no glyph reads '?', trailing blanks dropped. `scale`: the picture's
/// pixels per window pixel, a whole number.
export function readOverlay(picture, { x = 30, y = 30, lines = 6, hex = 0x444342, scale = 1 } = {}) {
  if (scale !== 1) picture = windowPixels(picture, scale);
  const font = fontGlyphs();
  const tops = Array.from({ length: lines }, (_, i) => round(y + i * lineHeight) - ascent);
  const text = [];
  let above = [];
  for (let line = 0; line < lines; ++line) {
    const top = tops[line];
    const aboveOffset = line ? top - tops[line - 1] : 1000;
    const belowRow = line + 1 < lines ? tops[line + 1] - top : cellHeight;
    let read = '';
    const here = [];
    for (let left = round(x), col = 0; left + cellWidth <= picture.width; left += cellWidth, ++col) {
      const seen = cellBits(picture, left, top, hex);
      const over = above[col] ?? blank;
      let found = '?';
      for (let c = 32; c < 127 && found === '?'; ++c) {
        const candidate = font.get(c);
        if (candidate && (c === 32 || !same(candidate, blank)) &&
            fits(seen, candidate, over, aboveOffset, belowRow)) {
          found = String.fromCharCode(c);
        }
      }
      read += found;
      here.push(found === '?' ? seen : font.get(found.charCodeAt(0)));
    }
    text.push(read.trimEnd());
    above = here;
  }
  return text;
}

/// The body count the overlay shows (its third line), -1 where it does not read.
export const bodiesShown = (overlay) => Number((/^Total Bodies: (\d+)$/.exec(overlay[2] ?? '') ?? [])[1] ?? -1);

/// The frame rate the overlay shows (its sixth line), NaN where it does not read.
export const frameRateShown = (overlay) => Number((/^FPS: ([\d.]+)$/.exec(overlay[5] ?? '') ?? [])[1]);
