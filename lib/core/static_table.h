// Storage for a constant table that the central start-up initialiser builds
// by running the table's constructor in place. The holder itself is
// constant-initialised (all zero), so no later static initialisation of the
// defining file can overwrite the built table.
#ifndef KIV_CORE_STATIC_TABLE_H
#define KIV_CORE_STATIC_TABLE_H

#include <new>

namespace kiv {

template <typename T>
union StaticTableHolder {
  constexpr StaticTableHolder() : unused(0) {}
  void build() { ::new (static_cast<void*>(&table)) T(); }
  char unused;
  T table;
};

}  // namespace kiv

#endif
