// Writes the factory keyboard-shortcut set from its text form (see
// resources/shortcuts/Corvenna Default.txt): MakeShortcutSet <text> <cvk>.

#include "shell/MenuShortcutManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

// Turns the text into the binary set in one pass and touches the output only after each line has
// been accepted, so a bad line leaves an existing target file as it was. The exit code is 2 for a
// wrong argument count, 1 for a file or line that fails, and 0 on success.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeShortcutSet <text> <cvk>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    TCVShortcutList list;
    QTextStream in(&source);
    int line = 0;
    while (!in.atEnd()) {
        ++line;
        const QString text = in.readLine().trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool keyOk = false;
        bool modifiersOk = false;
        TCVShortcutItem item;
        // With any other field count both flags stay false, so the line ends in the error below.
        // The numbers are decimal and must fit 16 bits: 65535 is read, 65536 clears the flag.
        if (fields.size() == 4) {
            item.Key = fields[2].toUShort(&keyOk);
            item.Modifiers = fields[3].toUShort(&modifiersOk);
        }
        // Modifiers use three bits, so 7 passes and 8 is refused. Each branch below tests this
        // flag first, which keeps fields[1] from being read on a line with one field.
        bool targetOk = keyOk && modifiersOk && item.Modifiers < 8;
        if (targetOk && fields[0] == QLatin1String("menu")) {
            item.Kind = skMenuCommand;
            item.Id = MenuItemShortcutId(fields[1]);
        } else if (targetOk && fields[0] == QLatin1String("tool")) {
            item.Kind = skTool;
            item.Id = ToolShortcutId(fields[1]);
        } else if (targetOk && fields[0] == QLatin1String("command")) {
            item.Kind = skCustomCommand;
            // toInt writes its result back into targetOk, so a command named "12" passes while "x"
            // is caught by the check that follows.
            item.Id = CustomCommandShortcutId(fields[1].toInt(&targetOk));
        } else {
            targetOk = false;
        }
        if (!targetOk) {
            std::fprintf(stderr, "%s:%d: not a shortcut line\n", argv[1], line);
            return 1;
        }
        // The search has to come before push_back, or the item would find itself.
        if (TCVMenuShortcutManager::IndexOfKey(list, item.Key, item.Modifiers) >= 0) {
            std::fprintf(stderr, "%s:%d: the key is used twice\n", argv[1], line);
            return 1;
        }
        list.push_back(item);
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a short
    // write leaves the old file in place.
    QSaveFile target(QString::fromLocal8Bit(argv[2]));
    const QByteArray data = ShortcutDataOf(list);
    if (!target.open(QIODevice::WriteOnly) || target.write(data) != data.size() || !target.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
