// Frozen copies of earlier code, kept unchanged on purpose as the
// references that rewritten code must reproduce bit for bit. Only what was
// rewritten is frozen; what it calls and was not rewritten is taken from
// src/.
//
// The bottomside fit as it was before two rewrites for speed, with the same
// interfaces, blocks and side effects as the routines of
// models/bottomside.h, which must match it bit for bit
// (tests/models/bottomside_identity_test.cpp). Frozen are the routines that
// were rewritten: CALB0B1D1 as it scored the shapes one at a time through
// CALB0B1, with CONTPRFL making every basis change anew (now several shapes
// at a time, the basis change made once); FITF1IRI, TABIRI and CALHSTHZ as
// they were before the D1 search evaluated each trial once on a grid made
// once (TABIRI and CALHSTHZ now share that code); CALD1 only because it
// calls them. What was not rewritten (CALTIJ, CALB0B1, CALTIRI, CALHMF1IRI)
// is the program's own. Change nothing here: a difference from the present
// routines is a fault of theirs or a change of behaviour to be decided.
#pragma once

#include <cstdint>

#include "models/bottomside.h"

namespace kolm::frozen {

void CALB0B1D1();
void CALD1();
void CALHSTHZ(int16_t MODE);
void FITF1IRI(int16_t& IERR);
void TABIRI(float STEP, int16_t& N, IriColumn& F, IriColumn& H, IriColumn& G, int16_t MODE);

}  // namespace kolm::frozen
