#include "network/network_viewer.h"

#include "board/move_text.h"
#include "move_generator/legal_moves.h"
#include "network/game_server_connection.h"
#include "network/network_client.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kifu_file.h"
#include "state/num_effect_state.h"
#include "state/playable_position.h"
#include "tabs/move_list.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <exception>
#include <iostream>

namespace {

bool isLegal(const kiv::state::SimpleState& state, kiv::Move move) {
  if (move.isSpecial() || move.player() != state.turn() || !state.checkMoveValidity(move, false)) return false;
  const kiv::state::NumEffectState position(state);
  kiv::MoveVector legal;
  kiv::move_generator::listLegalMoves(position, legal);
  return std::find(legal.begin(), legal.end(), move) != legal.end();
}

}  // namespace

NetworkViewer::NetworkViewer(QWidget* parent, const char* name) : BoardTabChild(parent, name), shownMoveCount(0) {
  board->allowMoves = false;
  moveList = new MoveList(this);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(moveList);
  layout->addWidget(board);
  client = new NetworkClient(this);
  QObject::connect(client, &NetworkClient::gotBoard, this, &NetworkViewer::receive_board);
  QObject::connect(client, &NetworkClient::gotLastMove, this, &NetworkViewer::receive_last_move);
  QObject::connect(client, &NetworkClient::chatReceived, this, &NetworkViewer::chatReceived);
  auto* column = new QVBoxLayout;
  column->addWidget(client);
  layout->addLayout(column);
}

void NetworkViewer::setHostname(QString text) { client->setHostname(text); }
void NetworkViewer::setUsername(QString text) { client->setUsername(text); }
void NetworkViewer::setPassword(QString text) { client->setPassword(text); }
void NetworkViewer::connect() { client->openConnection(); }

kiv::state::SimpleState NetworkViewer::positionAfter(int count) const {
  kiv::state::SimpleState state(initialState);
  // Only checked moves enter the list, so each one fits its position.
  for (int i = 0; i < count; ++i) state.makeMove(moveList->moveAt(static_cast<unsigned>(i)));
  return state;
}

void NetworkViewer::showPosition() {
  shownMoveCount = std::clamp(shownMoveCount, 0, moveList->size());
  board->setState(positionAfter(shownMoveCount));
}

void NetworkViewer::forward() {
  if (shownMoveCount < moveList->size()) ++shownMoveCount;
  showPosition();
}

void NetworkViewer::backward() {
  if (shownMoveCount > 0) --shownMoveCount;
  showPosition();
}

void NetworkViewer::toLastState() {
  shownMoveCount = moveList->size();
  showPosition();
}

kiv::state::SimpleState NetworkViewer::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) {
  const int count = std::clamp(shownMoveCount, 0, moveList->size());
  for (int i = 0; i < count; ++i) moves.push_back(moveList->moveAt(static_cast<unsigned>(i)));
  return initialState;
}

void NetworkViewer::receive_board(QString text) {
  const std::string bytes = text.toLatin1().toStdString();
  try {
    const kiv::record::csa::CsaText csa(bytes);
    const kiv::record::Record& record = csa.record();
    // Checked as a record file is, and as a position a game can reach.
    const kiv::state::NumEffectState position = record.initialEffectState();
    if (const std::string why = kiv::state::unplayableReason(position); !why.empty()) {
      client->show_message(GameServerConnection::notShown(QString::fromStdString(why)));
      return;
    }
    std::vector<kiv::Move> all;
    std::vector<int> times;
    record.collectMainLineMoves(all, times);
    // The list holds board moves only, each checked against its position.
    kiv::state::SimpleState start = record.getInitialState();
    kiv::stl::vector<kiv::Move> moves;
    std::vector<int> kept;
    kiv::state::SimpleState state = start;
    for (size_t i = 0; i < all.size() && isLegal(state, all[i]); ++i) {
      state.makeMove(all[i]);
      moves.push_back(all[i]);
      kept.push_back(i < times.size() ? times[i] : 0);
    }
    initialState = start;
    // Monitoring that starts in the middle of a game gets its position only.
    movesBefore = client->connection()->boardMovesPlayed();
    moveList->setState(initialState, moves, kept, {}, movesBefore + 1);
    shownMoveCount = std::min(shownMoveCount, moveList->size());
    board->setState(initialState);
    client->connection()->taken();
  } catch (const std::exception& e) {
    std::cerr << "receive_board " << e.what() << "\n" << bytes << "\n";
    client->show_message(GameServerConnection::notShown(KifuFile::describeError(e)));
  }
}

void NetworkViewer::receive_last_move(QString text) {
  const std::string move = text.toLatin1().toStdString().substr(0, 7);
  const kiv::state::SimpleState last = positionAfter(moveList->size());
  kiv::Move m = kiv::MOVE_INVALID;
  try {
    m = kiv::record::csa::strToMove(move, last);
  } catch (const std::exception&) {
    m = kiv::MOVE_INVALID;
  }
  if (!isLegal(last, m)) {
    client->show_message(
        tr("A move from the server does not fit the game and was dropped: %1").arg(kavrel::gui::visibleText(text)));
    return;
  }
  // "+7776FU,T12": the seconds the move took.
  static const QRegularExpression seconds(QStringLiteral(",T(\\d+)"));
  const QRegularExpressionMatch t = seconds.match(text);
  moveList->appendMove(m, t.hasMatch() ? t.captured(1).toInt() : 0);
  toLastState();
  client->connection()->taken();
}

void NetworkViewer::paintEvent(QPaintEvent* event) {
  emit painted();
  BoardTabChild::paintEvent(event);
}
