#include "tabs/stand_ins.h"

QWidget* createMoveGeneratorDialog(const kiv::state::SimpleState&, const kiv::stl::vector<kiv::Move>&, int,
                                   kiv::Move, QWidget*) {
  return nullptr;
}

EmptyBoardTab::EmptyBoardTab(QWidget* parent, const char* name) : BoardTabChild(parent, name) {
  board->allowMoves = false;
}
