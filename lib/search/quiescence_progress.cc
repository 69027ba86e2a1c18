/*
 * Instantiates the search over the progress evaluation, which its header declares extern.
 */
#include "search/quiescence_progress.h"

#include "search/quiescence_search_impl.h"

KIV_INSTANTIATE_QUIESCENCE_SEARCH(kiv::eval::ProgressEval)
