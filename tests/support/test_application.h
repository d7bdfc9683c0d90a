#pragma once
// The one QApplication of a Qt test program, made by whichever test needs it
// first and deleted once every test has run: left to the exit handlers, its
// destruction would run after parts of Qt are gone.

#include <QApplication>

QApplication& TestApplication();
