// make-icon TITLE.jpg ICON.png
// The program's icon: the first letter of the title picture, on its own sky,
// as a 256 x 256 square.

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {
// The title's "Т" with the glow around it, in the 960 x 601 title picture.
const QRect FirstLetter(22, 210, 146, 146);
constexpr int Size = 256;
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: make-icon TITLE.jpg ICON.png\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QImage title(QString::fromLocal8Bit(argv[1]));
    if (title.isNull()) {
        std::fprintf(stderr, "make-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QImage icon = title.copy(FirstLetter).scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
