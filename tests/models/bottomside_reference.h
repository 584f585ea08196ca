// The frozen former bottomside routines (namespace kolm::reference; see
// bottomside_reference.cpp for what is frozen and why): the same
// interfaces, blocks and side effects as those of models/bottomside.h.
#pragma once

#include <cstdint>

#include "models/bottomside.h"

namespace kolm::reference {

void CALB0B1D1();
void CALD1();
void CALHSTHZ(int16_t MODE);
void FITF1IRI(int16_t& IERR);
void TABIRI(float STEP, int16_t& N, IriColumn& F, IriColumn& H, IriColumn& G, int16_t MODE);

}  // namespace kolm::reference
