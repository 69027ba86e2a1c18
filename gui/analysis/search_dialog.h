// The dialog that asks, before a search, which computer player to use and
// under which limits. It is a plain form: the caller reads the chosen
// values from its public widgets after exec() accepts.
#ifndef KAVREL_GUI_ANALYSIS_SEARCH_DIALOG_H
#define KAVREL_GUI_ANALYSIS_SEARCH_DIALOG_H

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The form: its widgets, built on a dialog by setupUi.
class Ui_SearchDialog {
 public:
  QVBoxLayout* vboxLayout;
  QVBoxLayout* vboxLayout1;
  QHBoxLayout* hboxLayout;
  QComboBox* searchPlayerComboBox;
  QHBoxLayout* hboxLayout1;
  QLabel* textLabel1;
  QSpinBox* depthLimitBox;
  QLabel* textLabel2;
  QSpinBox* initialDepthLimitBox;
  QLabel* textLabel3;
  QSpinBox* deepningStepBox;
  QHBoxLayout* hboxLayout2;
  QLabel* textLabel4;
  QSpinBox* nodeLimitBox;
  QHBoxLayout* hboxLayout3;
  QLabel* textLabel5;
  QSpinBox* tableSizeLimitBox;
  QLabel* textLabel6;
  QSpinBox* tableRecordLimitBox;
  QHBoxLayout* hboxLayout4;
  QLabel* textLabel7;
  QSpinBox* searchTimeBox;
  QHBoxLayout* hboxLayout5;
  QLabel* textLabel1_2;
  QSpinBox* checkmateNodeLimitBox;
  QHBoxLayout* hboxLayout6;
  QPushButton* defaultButton;
  QPushButton* resetButton;
  QPushButton* okButton;
  QPushButton* cancelButton;

  void setupUi(QDialog* dialog);
  void retranslateUi(QDialog* dialog);
};

namespace Ui {
class SearchDialog : public Ui_SearchDialog {};
}  // namespace Ui

class SearchDialogImpl : public QDialog, public Ui::SearchDialog {
  Q_OBJECT
 public:
  SearchDialogImpl(const QStringList& players, int playerIndex, int depthLimit, int initialDepthLimit,
                   int deepningStep, int nodeLimit, int tableSizeLimit, int tableRecordLimit,
                   int checkmateNodeLimit, int searchTime, QWidget* parent = nullptr, const char* name = nullptr);

 public slots:
  void setDefaultValue();
  void resetValue();

 private:
  int playerIndex;
  int depthLimit;
  int initialDepthLimit;
  int deepningStep;
  int nodeLimit;
  int tableSizeLimit;
  int tableRecordLimit;
  int checkmateNodeLimit;
  int searchTime;
};

#endif
