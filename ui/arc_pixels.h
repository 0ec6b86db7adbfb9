// The pixels of a GDI-style arc, worked out in integers: the software canvas plots them,
// and the scaling canvas grows each into a block of real pixels. No platform header.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace arc_detail {

// Unsigned 64 x 64 -> 128-bit product as (Hi, Lo), without compiler extensions so that
// the Windows build gets the same result.
inline void MulWide(uint64_t A, uint64_t B, uint64_t &Hi, uint64_t &Lo) {
  const uint64_t A0 = A & 0xFFFFFFFFu, A1 = A >> 32, B0 = B & 0xFFFFFFFFu, B1 = B >> 32;
  const uint64_t P00 = A0 * B0, P01 = A0 * B1, P10 = A1 * B0, P11 = A1 * B1;
  const uint64_t Mid = (P00 >> 32) + (P01 & 0xFFFFFFFFu) + (P10 & 0xFFFFFFFFu);
  Lo = (Mid << 32) | (P00 & 0xFFFFFFFFu);
  Hi = P11 + (P01 >> 32) + (P10 >> 32) + (Mid >> 32);
}

inline int SignOfProduct(int64_t A, int64_t B) {
  if (A == 0 || B == 0) return 0;
  return (A < 0) != (B < 0) ? -1 : 1;
}

inline uint64_t Magnitude(int64_t A) { return A < 0 ? 0 - static_cast<uint64_t>(A) : A; }

// Sign of A * B - C * D, exact: the arc's end rays may be as long as the int32 range
// allows, so their cross product does not fit in 64 bits.
inline int SignOfDifference(int64_t A, int64_t B, int64_t C, int64_t D) {
  const int S1 = SignOfProduct(A, B), S2 = SignOfProduct(C, D);
  if (S1 != S2) return S1 > S2 ? 1 : -1;
  if (S1 == 0) return 0;
  uint64_t H1, L1, H2, L2;
  MulWide(Magnitude(A), Magnitude(B), H1, L1);
  MulWide(Magnitude(C), Magnitude(D), H2, L2);
  int Cmp = 0;
  if (H1 != H2)
    Cmp = H1 > H2 ? 1 : -1;
  else if (L1 != L2)
    Cmp = L1 > L2 ? 1 : -1;
  return S1 > 0 ? Cmp : -Cmp;
}

// Which directions from the centre an arc covers. Vectors are in screen coordinates
// (y down); Ccw(a, b) > 0 when b lies less than half a turn counter-clockwise, as seen
// on the screen, from a.
class TSweep {
 public:
  TSweep(int64_t SX, int64_t SY, int64_t EX, int64_t EY) : SX(SX), SY(SY), EX(EX), EY(EY) {
    const int Turn = SignOfDifference(SY, EX, SX, EY);  // Ccw(S, E)
    if (Turn > 0)
      Kind = kNarrow;
    else if (Turn < 0)
      Kind = kWide;
    else
      Kind = SignOfDifference(SX, EX, -SY, EY) > 0 ? kWhole : kHalf;  // by S . E
  }

  // U, V are small (the ellipse's own offsets), so these products fit in 64 bits.
  bool Covers(int64_t U, int64_t V) const {
    const bool AfterStart = SY * U - SX * V >= 0;  // Ccw(S, P)
    const bool BeforeEnd = V * EX - U * EY >= 0;   // Ccw(P, E)
    switch (Kind) {
      case kNarrow: return AfterStart && BeforeEnd;
      case kWide: return AfterStart || BeforeEnd;
      case kHalf: return AfterStart;
      case kWhole: break;
    }
    return true;
  }

 private:
  enum { kNarrow, kWide, kHalf, kWhole } Kind;
  int64_t SX, SY, EX, EY;
};

}  // namespace arc_detail

// Calls Plot(X, Y) for each pixel of the part of the ellipse inscribed in (X1, Y1)-(X2, Y2)
// that runs counter-clockwise (as seen on the screen) from the ray through (X3, Y3) to
// the ray through (X4, Y4). The ellipse passes through the pixel centres of columns X1
// and X2 and rows Y1 and Y2 (both inclusive), centred on ((X1 + X2) / 2, (Y1 + Y2) / 2),
// which may fall between pixels. Both end rays are inclusive; equal rays give the whole
// ellipse; a ray point on the centre counts as a ray to the right. A rectangle of no
// extent is the one pixel (X1, Y1). A rectangle more than 32768 pixels across gives
// nothing.
template <class TPlot>
void ForEachArcPixel(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                     int32_t X4, int32_t Y4, TPlot &&Plot) {
  // Work in doubled coordinates about the centre, so that a centre between pixels is
  // still on the integer grid: U = 2x - (X1 + X2), V = 2y - (Y1 + Y2). The ellipse is
  // U^2 Q^2 + V^2 P^2 = P^2 Q^2, and the pixels have U of P's parity and V of Q's.
  const int64_t P = std::llabs(int64_t{X2} - X1), Q = std::llabs(int64_t{Y2} - Y1);
  if (P > 32768 || Q > 32768) return;  // keeps P^2 Q^2 within 64 bits
  const int64_t SumX = int64_t{X1} + X2, SumY = int64_t{Y1} + Y2;
  int64_t SX = 2 * int64_t{X3} - SumX, SY = 2 * int64_t{Y3} - SumY;
  int64_t EX = 2 * int64_t{X4} - SumX, EY = 2 * int64_t{Y4} - SumY;
  if (SX == 0 && SY == 0) SX = 1;
  if (EX == 0 && EY == 0) EX = 1;
  const arc_detail::TSweep Sweep(SX, SY, EX, EY);

  const int64_t P2 = P * P, Q2 = Q * Q, P2Q2 = P2 * Q2;
  auto Error = [&](int64_t U, int64_t V) {
    const int64_t F = U * U * Q2 + V * V * P2 - P2Q2;
    return F < 0 ? -F : F;
  };
  // A point on an axis is its own mirror there: it is plotted once.
  auto Plot4 = [&](int64_t U, int64_t V) {
    for (int64_t MU : {U, -U}) {
      for (int64_t MV : {V, -V}) {
        if (Sweep.Covers(MU, MV)) Plot((MU + SumX) / 2, (MV + SumY) / 2);
        if (V == 0) break;
      }
      if (U == 0) break;
    }
  };

  // Walk one quadrant, from the end of the horizontal axis to the end of the vertical
  // one, in 8-connected steps, each time taking the step that stays nearest the curve,
  // and mirror it into the other three. Along the walk the
  // direction from the centre turns one way only, so the part the sweep keeps is one
  // connected run.
  int64_t U = P, V = Q & 1;
  const int64_t UEnd = P & 1, VEnd = Q;
  for (;;) {
    Plot4(U, V);
    if (U == UEnd && V == VEnd) break;
    if (U == UEnd) {
      V += 2;
    } else if (V == VEnd) {
      U -= 2;
    } else {
      const int64_t Diagonal = Error(U - 2, V + 2), Across = Error(U - 2, V), Up = Error(U, V + 2);
      if (Diagonal <= Across && Diagonal <= Up) {
        U -= 2;
        V += 2;
      } else if (Across <= Up) {
        U -= 2;
      } else {
        V += 2;
      }
    }
  }
}
