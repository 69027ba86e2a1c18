/*
 * Holds the explicit LineOpening instantiations that the header declares extern.
 */
#include "move_generator/line_opening.h"

namespace kiv::move_generator {

template class LineOpening<BLACK>;
template class LineOpening<WHITE>;

}  // namespace kiv::move_generator
