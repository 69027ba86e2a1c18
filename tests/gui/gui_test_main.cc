// The widget tests run headless under one QApplication.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The viewer reads its evaluation data from the build's data home.
  if (qEnvironmentVariableIsEmpty("KAVREL_HOME")) qputenv("KAVREL_HOME", KIV_DATA_HOME);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
