// The saver's pictures: the sprite sheet, the three enemy pictures and the icons, all in
// the 16-colour palette (ui.h) with black (index 0) as background.
#pragma once

#include "ui/ui.h"

// 512 x 96, a grid of 32 x 32 cells, 16 across: cell 1 holds the interceptor in its
// top-left 16 x 16, cells 2..21 the explosion frames 0..19, all others are black.
extern const TPicture ResPicture;
// 32 x 32 enemy pictures: carrier, fragment, warhead.
extern const TPicture Scad1Picture;
extern const TPicture Scad2Picture;
extern const TPicture Scad3Picture;
// The window icon's two images (fully opaque) and the program file's icon.
extern const TPicture Icon32Picture;
extern const TPicture Icon16Picture;
extern const TPicture ProgramIconPicture;
// Transparency mask of ProgramIconPicture, 32 x 32 bytes: 1 where transparent.
extern const uint8_t *const ProgramIconMask;

// The four pictures the battle copies from (ResPicture, Scad1..3Picture), which a
// platform hands its canvas to prepare once, before anything is drawn.
extern const TPicture *const SaverPictures[4];

// The sheet's grid: square cells of CellSize, CellsAcross a row.
constexpr int CellSize = 32, CellsAcross = 16;
constexpr int SheetWidth = CellSize * CellsAcross, SheetHeight = CellSize * 3;
// An explosion plays ExplosionFrames frames, one a tick.
constexpr int ExplosionFrames = 20;
// Sheet cell of explosion frame 0..ExplosionFrames - 1, and the interceptor's cell.
constexpr int ExplosionCell(int Frame) { return Frame + 2; }
constexpr int InterceptorCell = 1;
// The Side x Side square at the top-left of sheet cell Cell.
constexpr TRect CellSquare(int Cell, int32_t Side) {
  const int32_t Left = CellSize * (Cell % CellsAcross), Top = CellSize * (Cell / CellsAcross);
  return {Left, Top, Left + Side, Top + Side};
}

// The boxes a sprite is drawn and erased in: EnemySide (InterceptorSide) pixels square,
// from EnemyReach (InterceptorReach) left of and above its centre. EnemyReach is also how
// near an interceptor must come to hit an enemy, and how high above the ground line an
// enemy lands and an interceptor starts.
constexpr int32_t EnemyReach = 16, EnemySide = 31;
constexpr int32_t InterceptorReach = 8, InterceptorSide = 15;
