/*
 * Builds the form for the search limits in code and fills it with numbers from the caller. The
 * constructor stores the starting values, has setupUi create the widgets row by row, adds the
 * player names and then calls resetValue to copy the stored values into the boxes. Default refills
 * the boxes from fixed numbers and Reset from the stored ones. Edits are never written back to the
 * stored values, so a reset returns to what the caller gave.
 */
#include "analysis/search_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeySequence>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>

namespace {

// The context has to match the one in the translation catalogue; when nothing is found there, Qt
// returns the source text unchanged.
QString translated(const char* text) { return QCoreApplication::translate("SearchDialog", text); }

QHBoxLayout* row(QVBoxLayout* parent, const char* name) {
  auto* layout = new QHBoxLayout();
  layout->setSpacing(6);
  layout->setObjectName(QString::fromLatin1(name));
  parent->addLayout(layout);
  return layout;
}

// A widget of the dialog, named, appended to a row.
template <class W>
W* add(QDialog* dialog, QHBoxLayout* layout, const char* name) {
  // Parented to the dialog at once, because the rows are filled while their outer layout is not
  // yet attached to it. The dialog also deletes the widget.
  auto* w = new W(dialog);
  w->setObjectName(QString::fromLatin1(name));
  layout->addWidget(w);
  return w;
}

QLabel* label(QDialog* dialog, QHBoxLayout* layout, const char* name) {
  auto* l = add<QLabel>(dialog, layout, name);
  l->setWordWrap(false);
  return l;
}

QSpinBox* spinBox(QDialog* dialog, QHBoxLayout* layout, const char* name, int minimum, int maximum, int step,
                  int value) {
  auto* box = add<QSpinBox>(dialog, layout, name);
  // A new QSpinBox spans 0 to 99 and clamps what it is given, so the range comes first: setting
  // 1200 before it would leave 99.
  box->setRange(minimum, maximum);
  box->setSingleStep(step);
  box->setValue(value);
  return box;
}

// Takes up the spare width of a row and so pushes its neighbours apart. The layout owns the item.
void spacer(QHBoxLayout* layout, int width, int height) {
  layout->addItem(new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

}  // namespace

// Run this once, on a dialog that has no layout yet, since Qt does not install a second top-level
// layout.
void Ui_SearchDialog::setupUi(QDialog* dialog) {
  // A name set earlier is kept: the constructor applies its name argument before it calls setupUi.
  if (dialog->objectName().isEmpty()) dialog->setObjectName(QString::fromLatin1("SearchDialog"));
  dialog->resize(559, 270);
  vboxLayout = new QVBoxLayout(dialog);
  vboxLayout->setSpacing(6);
  vboxLayout->setContentsMargins(11, 11, 11, 11);
  vboxLayout->setObjectName(QString::fromLatin1("vboxLayout"));
  vboxLayout1 = new QVBoxLayout();
  vboxLayout1->setSpacing(6);
  vboxLayout1->setContentsMargins(0, 0, 0, 0);
  vboxLayout1->setObjectName(QString::fromLatin1("vboxLayout1"));

  hboxLayout = row(vboxLayout1, "hboxLayout");
  searchPlayerComboBox = add<QComboBox>(dialog, hboxLayout, "searchPlayerComboBox");
  spacer(hboxLayout, 442, 20);

  hboxLayout1 = row(vboxLayout1, "hboxLayout1");
  textLabel1 = label(dialog, hboxLayout1, "textLabel1");
  // The numbers are minimum, maximum, step and value: this box runs from 0 to 100000, and one
  // click on its up arrow takes 1200 to 1400.
  depthLimitBox = spinBox(dialog, hboxLayout1, "depthLimitBox", 0, 100000, 200, 1200);
  textLabel2 = label(dialog, hboxLayout1, "textLabel2");
  initialDepthLimitBox = spinBox(dialog, hboxLayout1, "initialDepthLimitBox", 0, 100000, 200, 400);
  textLabel3 = label(dialog, hboxLayout1, "textLabel3");
  deepningStepBox = spinBox(dialog, hboxLayout1, "deepningStepBox", 0, 10000, 1, 200);

  hboxLayout2 = row(vboxLayout1, "hboxLayout2");
  textLabel4 = label(dialog, hboxLayout2, "textLabel4");
  nodeLimitBox = spinBox(dialog, hboxLayout2, "nodeLimitBox", 0, 999999999, 10000, 1600000);
  spacer(hboxLayout2, 40, 20);

  hboxLayout3 = row(vboxLayout1, "hboxLayout3");
  textLabel5 = label(dialog, hboxLayout3, "textLabel5");
  tableSizeLimitBox = spinBox(dialog, hboxLayout3, "tableSizeLimitBox", 0, 999999999, 10000, 5000000);
  textLabel6 = label(dialog, hboxLayout3, "textLabel6");
  tableRecordLimitBox = spinBox(dialog, hboxLayout3, "tableRecordLimitBox", -10, 400, 1, 200);

  hboxLayout4 = row(vboxLayout1, "hboxLayout4");
  textLabel7 = label(dialog, hboxLayout4, "textLabel7");
  searchTimeBox = spinBox(dialog, hboxLayout4, "searchTimeBox", 0, 1200, 1, 120);
  spacer(hboxLayout4, 330, 20);

  hboxLayout5 = row(vboxLayout1, "hboxLayout5");
  textLabel1_2 = label(dialog, hboxLayout5, "textLabel1_2");
  // The form leaves this box at 0; the dialog fills it from its values.
  checkmateNodeLimitBox = spinBox(dialog, hboxLayout5, "checkmateNodeLimitBox", 0, 2147483647, 100000, 0);
  spacer(hboxLayout5, 40, 20);

  hboxLayout6 = row(vboxLayout1, "hboxLayout6");
  defaultButton = add<QPushButton>(dialog, hboxLayout6, "defaultButton");
  resetButton = add<QPushButton>(dialog, hboxLayout6, "resetButton");
  spacer(hboxLayout6, 237, 21);
  okButton = add<QPushButton>(dialog, hboxLayout6, "okButton");
  // Lets the Enter key accept the dialog.
  okButton->setDefault(true);
  cancelButton = add<QPushButton>(dialog, hboxLayout6, "cancelButton");

  vboxLayout->addLayout(vboxLayout1);

  // The buddy receives the focus when the label's mnemonic is pressed, so the T marked in "Search
  // &Time" leads to this box.
  textLabel7->setBuddy(searchTimeBox);
  textLabel1_2->setBuddy(checkmateNodeLimitBox);

  // Writes to the labels and buttons through their pointers, so all of them must exist by now.
  retranslateUi(dialog);
  QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);

  searchPlayerComboBox->setCurrentIndex(0);
  // Connects slots by the pattern on_okButton_clicked, which depends on the object names given
  // above. setDefaultValue and resetValue do not follow it, so the constructor connects them
  // itself.
  QMetaObject::connectSlotsByName(dialog);
}

void Ui_SearchDialog::retranslateUi(QDialog* dialog) {
  dialog->setWindowTitle(translated("Search"));
  textLabel1->setText(translated("Depth Limit"));
  textLabel2->setText(translated("Initial Depth Limit"));
  textLabel3->setText(translated("Deepning Step"));
  textLabel4->setText(translated("Node Limit"));
  textLabel5->setText(translated("Table Size Limit"));
  textLabel6->setText(translated("Table Record Limit"));
  textLabel7->setText(translated("Search &Time"));
  textLabel1_2->setText(translated("&Checkmate Node Limit"));
  defaultButton->setText(translated("Default"));
  resetButton->setText(translated("Reset"));
  okButton->setText(translated("&OK"));
  // Comes after setText, which replaces a button's shortcut with the one its text implies.
  okButton->setShortcut(QKeySequence(translated("Alt+O")));
  cancelButton->setText(translated("&Cancel"));
  cancelButton->setShortcut(QKeySequence(translated("Alt+C")));
}

SearchDialogImpl::SearchDialogImpl(const QStringList& players, int player, int depth, int initialDepth, int step,
                                   int nodes, int tableSize, int tableRecord, int checkmateNodes, int seconds,
                                   QWidget* parent, const char* name)
    : QDialog(parent),
      playerIndex(player),
      depthLimit(depth),
      initialDepthLimit(initialDepth),
      deepningStep(step),
      nodeLimit(nodes),
      tableSizeLimit(tableSize),
      tableRecordLimit(tableRecord),
      checkmateNodeLimit(checkmateNodes),
      searchTime(seconds) {
  if (name) setObjectName(QString::fromLatin1(name));
  setModal(false);
  setupUi(this);
  // The names go in before resetValue runs, because an empty combo box has no entry for
  // playerIndex to select.
  searchPlayerComboBox->insertItems(0, players);
  connect(defaultButton, &QPushButton::clicked, this, &SearchDialogImpl::setDefaultValue);
  connect(resetButton, &QPushButton::clicked, this, &SearchDialogImpl::resetValue);
  resetValue();
}

// Leaves the stored values alone, so Reset still works afterwards. The numbers repeat those in
// setupUi, except that the checkmate limit starts at 0 there; keep the two in step.
void SearchDialogImpl::setDefaultValue() {
  searchPlayerComboBox->setCurrentIndex(0);
  depthLimitBox->setValue(1200);
  initialDepthLimitBox->setValue(400);
  deepningStepBox->setValue(200);
  nodeLimitBox->setValue(1600000);
  tableSizeLimitBox->setValue(5000000);
  tableRecordLimitBox->setValue(200);
  checkmateNodeLimitBox->setValue(10000000);
  searchTimeBox->setValue(120);
}

// Each spin box clamps to its range: a stored searchTime of 3600 shows as 1200, and that is what a
// caller then reads from the box.
void SearchDialogImpl::resetValue() {
  searchPlayerComboBox->setCurrentIndex(playerIndex);
  depthLimitBox->setValue(depthLimit);
  initialDepthLimitBox->setValue(initialDepthLimit);
  deepningStepBox->setValue(deepningStep);
  nodeLimitBox->setValue(nodeLimit);
  tableSizeLimitBox->setValue(tableSizeLimit);
  tableRecordLimitBox->setValue(tableRecordLimit);
  checkmateNodeLimitBox->setValue(checkmateNodeLimit);
  searchTimeBox->setValue(searchTime);
}
