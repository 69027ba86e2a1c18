// The viewer's entry point.
#include "main/main_window.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(images);
  MainWindow window(QApplication::arguments());
  window.show();
  return app.exec();
}
