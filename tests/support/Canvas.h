#pragma once
// A transparent picture for a painting test to draw on.

#include <QImage>
#include <QSize>

namespace tipwell::test {

inline QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace tipwell::test
