/*
 * Makes an ordinary board page and sets its board's `allowMoves` to false.
 */
#include "tabs/stand_ins.h"

EmptyBoardTab::EmptyBoardTab(QWidget* parent, const char* name) : BoardTabChild(parent, name) {
  board->allowMoves = false;
}
