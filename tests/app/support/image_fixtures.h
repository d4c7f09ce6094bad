#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace qorvel::test {

// A valid one-pixel GIF, padded with a comment block to exactly totalBytes when given.
QByteArray gifBytes(qint64 totalBytes = 0);
// An image of the given size with a gradient and some noise (seeded, so repeatable).
QImage texturedImage(int width, int height, int noisePercent = 10);
// Independent random red, green and blue per pixel: the worst case for JPEG.
QImage noiseImage(int width, int height);
// A PNG whose header claims width x height but holds no real pixel data.
QByteArray pngHeaderOnly(quint32 width, quint32 height);
// The file bytes of image in format, as a server would send them.
QByteArray encodeImage(const QImage& image, const char* format = "PNG");
// A PNG of one colour.
QByteArray solidPng(QSize size, QColor color);
// Writes bytes to a file; returns its path.
QString writeFile(const QString& path, const QByteArray& bytes);

}  // namespace qorvel::test
