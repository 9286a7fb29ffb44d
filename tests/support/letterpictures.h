#pragma once

// Small pictures spelled as rows of letters, for pixel rules that are the behaviour
// (rotation, hit test, painting).

#include <QImage>
#include <QString>
#include <QStringList>

namespace raffle::testing {

// Letters name distinct opaque colours; '.' is fully transparent.
inline QRgb letterColour(QChar letter)
{
    if (letter == QLatin1Char('.'))
        return 0;
    const int n = letter.unicode() - 'a';
    return qRgb(20 + 40 * n, 250 - 30 * n, 7 * n);
}

inline QImage pictureFromRows(const QStringList &rows)
{
    QImage picture(rows.first().size(), rows.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x)
            picture.setPixel(x, y, letterColour(rows[y][x]));
    }
    return picture;
}

inline QStringList rowsFromPicture(const QImage &picture)
{
    QStringList rows;
    for (int y = 0; y < picture.height(); ++y) {
        QString row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            QChar letter = QLatin1Char('?');
            for (char c : QByteArrayLiteral(".abcdefghij")) {
                if (letterColour(QLatin1Char(c)) == pixel)
                    letter = QLatin1Char(c);
            }
            row += letter;
        }
        rows << row;
    }
    return rows;
}

// A picture of the pointer's size; only its size matters to the pivot and move rules.
inline QImage pointerSizedPicture()
{
    QImage picture(23, 320, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    return picture;
}

} // namespace raffle::testing
