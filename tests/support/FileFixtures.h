#pragma once

// Small file helpers for tests that work on a temporary folder.

#include <QByteArray>
#include <QString>

// Writes Data to Path, making its folder first; fails the current test when
// the file cannot be opened.
void WriteFile(const QString &Path, const QByteArray &Data);

// The file's content; empty when it cannot be read.
QByteArray ReadFile(const QString &Path);

// Whether anything, a dangling link included, stands at Path.
bool Exists(const QString &Path);
