/*
 * Takes a snapshot of the machine and the program's location into one global record, then judges
 * the minimum requirements from it. Initialisation stores the arguments and program path first,
 * since the profile mode is worked out from them; mode and program folder must in turn be in the
 * record before the profile base folder is derived. Free space is measured last on the folders
 * found that way. The font checks compare against the stored font list and ask fontconfig for
 * substitutes. At exit the recorded mode and folder decide whether a temporary profile is deleted.
 */
#include "foundation/AppEnvironment.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"

#include "foundation/PreferencesManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

TAppEnvironment AppEnvironment;

namespace {

QStringList g_Arguments;
QString g_ProgramFilePath;

// A folder with its trailing "/"; an unknown (empty) folder stays empty.
QString WithTrailingSlash(const QString& text)
{
    return text.isEmpty() ? text : IncludeTrailingPathDelimiter(text);
}

QString ProgramFolderOf(const QString& programFilePath)
{
    return StripTrailingBackslash(QFileInfo(programFilePath).absolutePath());
}

uint32_t ReadPhysicalMemory()
{
    struct sysinfo info {};
    // A failed query reports 0 bytes, which the memory check treats as too little.
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, so the product is formed in 128 bits before it is
    // capped. A machine with 8 GiB is reported as 4294967295.
    const unsigned __int128 total = static_cast<unsigned __int128>(info.totalram) * info.mem_unit;
    return total > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(total);
}

void ReadScreen(int32_t& width, int32_t& height, int32_t& depth)
{
    width = height = depth = 0;
    // Screens can be queried only under a GUI application; a console one keeps the three zeros set
    // above.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // The screens' resolution in device pixels, which is what the painter
    // sets: on a scaled desktop (200 %) the program draws at that resolution
    // while its coordinates count half as many pixels.
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // Position and size are both scaled by the screen's own ratio, and the union is the
        // bounding rectangle. Screens of 1920x1080 at (0,0) and 1280x1024 at (1920,0), both with
        // ratio 1, give 3200x1080.
        desktop = desktop.united(QRect(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                                       QSize(qRound(area.width() * ratio), qRound(area.height() * ratio))));
    }
    width = desktop.width();
    height = desktop.height();
    depth = primary->depth();
}

// Families that fontconfig's configuration names as metric-compatible with
// the family. Its metric aliases are bound "same" and take the binding of the
// requested name (strong) in the substituted pattern; the generic fall-backs
// are weak.
QStringList MetricCompatibleFamilies(const QString& family)
{
    QStringList out;
    if (!FcInit())
        return out;
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcValue value;
    FcValueBinding binding;
    // The strings read here belong to the pattern, so each accepted name is copied into a QString
    // before the pattern is destroyed.
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (binding != FcValueBindingWeak && value.type == FcTypeString) {
            const QString alias = QString::fromUtf8(reinterpret_cast<const char*>(value.u.s));
            // The substituted pattern still contains the requested family itself, which must not
            // count as its own substitute.
            if (QString::compare(alias, family, Qt::CaseInsensitive) != 0 && !out.contains(alias, Qt::CaseInsensitive))
                out << alias;
        }
    }
    FcPatternDestroy(pattern);
    return out;
}

} // namespace

void InitAppEnvironment()
{
    InitAppEnvironmentOf(QCoreApplication::applicationFilePath());
}

void InitAppEnvironmentOf(const QString& programFilePath)
{
    const QStringList args = QCoreApplication::arguments();
    InitAppEnvironment(args.mid(1), programFilePath);
    // Initialisation may run more than once, but the exit handler is registered a single time. It
    // reads AppEnvironment when the process ends, so it acts on the values of the latest
    // initialisation.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { DeleteTemporaryProfile(); });
    }
}

void InitAppEnvironment(const QStringList& arguments, const QString& programFilePath)
{
    g_Arguments = arguments;
    g_ProgramFilePath = programFilePath;

    TAppEnvironment& env = AppEnvironment;
    // Starts from defaults so that nothing from an earlier call survives. The order below matters:
    // GetProfileBaseFolder reads ProfileMode and ProgramFolder from this record, and the
    // free-space queries need the finished folders.
    env = TAppEnvironment();
    env.ProfileMode = GetProfileMode();
    env.ProgramFolder = ProgramFolderOf(programFilePath);
    env.ProgramFileName = QFileInfo(programFilePath).fileName();
    env.ProfileBaseFolder = WithTrailingSlash(GetProfileBaseFolder());
    env.TempFolder = WithTrailingSlash(GetTempFolder());
    ReadScreen(env.DesktopWidth, env.DesktopHeight, env.ColorDepth);
    env.PhysicalMemory = ReadPhysicalMemory();
    env.InstalledFonts = BuildFontList();
    env.ProgramDriveFreeSpace = GetFreeDiskSpace(env.ProgramFolder);
    env.ProfileDriveFreeSpace = GetFreeDiskSpace(env.ProfileBaseFolder);
    env.ProcessorCount = GetProcessorCount();
}

bool IsSwitchPresent(const QString& switchText)
{
    // The whole argument has to match: "/p" counts as "/P", while "/PT" does not.
    const QString wanted = switchText.toUpper();
    for (const QString& argument : g_Arguments)
        if (argument.toUpper() == wanted)
            return true;
    return false;
}

uint8_t GetProfileMode()
{
    // The temporary mode is tested first, so it wins over "/P" and over an ini file in the program
    // folder.
    if (IsSwitchPresent(QStringLiteral("/PT")))
        return pmTemporary;
    if (IsSwitchPresent(QStringLiteral("/P")))
        return pmPortable;
    // The folder is derived from the stored program path because AppEnvironment.ProgramFolder is
    // still empty when initialisation calls this. A directory with the ini file's name does not
    // count.
    if (QFileInfo(JoinPath(ProgramFolderOf(g_ProgramFilePath), ProfileIniFileName)).isFile())
        return pmPortable;
    return pmNormal;
}

QString GetProfileBaseFolder()
{
    switch (AppEnvironment.ProfileMode) {
    case pmPortable:
        return AppEnvironment.ProgramFolder + QStringLiteral("/Profile");
    case pmTemporary: {
        // A fresh private folder (0700) with a unique name: nothing another
        // user made beforehand in the shared temporary folder can stand in
        // for it. Without a temporary folder to make it in, the user's
        // runtime folder is tried; the result is empty when both fail.
        const QStringList parents = {GetTempFolder(),
                                     QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)};
        for (const QString& parent : parents) {
            if (parent.isEmpty())
                continue;
            // mkdtemp overwrites the six X in place, so the pattern must be a writable buffer, and
            // afterwards it holds the name of the folder created.
            QByteArray pattern =
                QFile::encodeName(WithTrailingSlash(parent) + TemporaryProfileFolderName + QStringLiteral("-XXXXXX"));
            if (mkdtemp(pattern.data()))
                return QFile::decodeName(pattern);
        }
        return QString();
    }
    default:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    }
}

QString GetTempFolder()
{
    const QString path = QDir::tempPath();
    // Links in the path are resolved. The canonical form is empty when the path does not exist,
    // and then the unresolved path is returned.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QStringList BuildFontList()
{
    QStringList fonts;
    if (FcInit()) {
        FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                // Index 0 takes a font's first family name. The string belongs to the font set, so
                // it is copied before the set is destroyed.
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                    fonts << QString::fromUtf8(reinterpret_cast<const char*>(family));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    fonts.removeDuplicates();
    // Removing and then appending leaves exactly one entry spelled "Default", even if an installed
    // family has that name. Without fontconfig the list is just this entry.
    fonts.removeAll(QStringLiteral("Default"));
    fonts << QStringLiteral("Default");
    std::stable_sort(fonts.begin(), fonts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return fonts;
}

bool IsFontInstalled(const QString& name)
{
    const QString wanted = name.toUpper();
    for (const QString& font : AppEnvironment.InstalledFonts)
        if (font.toUpper() == wanted)
            return true;
    return false;
}

QString DrawnFontFamily(const QString& name)
{
    if (!FcInit())
        return QString();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return QString();
    const QByteArray family = name.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to be applied to the request before FcFontMatch: the first applies
    // the configuration's rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return QString();
    QString drawn;
    FcChar8* value = nullptr;
    // The family name points into the match, so it is copied before the match is released.
    if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value)
        drawn = QString::fromUtf8(reinterpret_cast<const char*>(value));
    FcPatternDestroy(match);
    return drawn;
}

bool IsRequiredFontAvailable(const QString& name)
{
    if (IsFontInstalled(name))
        return true;
    // Reached only when the font itself is missing. If the configuration names Liberation Serif as
    // an alias of Times New Roman and that family is installed, the requirement is met.
    QStringList candidates = MetricCompatibleFamilies(name);
    if (name.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0)
        candidates << QStringLiteral("DejaVu Sans");
    for (const QString& candidate : candidates)
        if (IsFontInstalled(candidate))
            return true;
    return false;
}

uint8_t GetProcessorCount()
{
    const unsigned count = std::thread::hardware_concurrency();
    // Without the cap, 256 processors would become 0 in the cast. A 0 here means the library could
    // not tell the count.
    return static_cast<uint8_t>(std::min(count, 255u));
}

int64_t GetFreeDiskSpace(const QString& path)
{
    struct statvfs info {};
    // An empty or unreadable path yields the largest value, so the free-space check does not
    // refuse to start over an unknown figure.
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::numeric_limits<int64_t>::max();
    // f_bavail counts blocks of f_frsize bytes open to ordinary users, leaving out the share
    // reserved for root.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize;
    return bytes > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(bytes);
}

std::optional<TMinimumSystemFailure> CheckMinimumSystem(const TCVPreferences& options)
{
    // The figures come from the snapshot, so AppEnvironment has to be filled before this runs; on
    // a default record the sizes and memory are 0 and would fail.
    const TAppEnvironment& env = AppEnvironment;
    auto failure = [](const char* text) {
        return TMinimumSystemFailure{TMinimumSystemFailure::fkUnknownErrorText, QString::fromUtf8(text), 0, {}};
    };
    // The size spans the whole desktop: two 640x480 screens side by side give 1280x480 and fail on
    // height, while exactly 800x600 passes.
    if (options.CheckScreenResolution && (env.DesktopWidth < 800 || env.DesktopHeight < 600))
        return failure("Für das Ausführen ist eine Mindestauflösung von 800*600 Pixel oder höher erforderlich.\r"
                       "Bitte stellen Sie ihr Auflösung entsprechend ein.");
    // An unknown depth is stored as 0 and therefore fails too.
    if (options.CheckScreenDepth && env.ColorDepth < 15)
        return failure("Für das Ausführen ist eine Mindestfarbtiefe von 15 Bit erforderlich.\r"
                       "Bitte stellen Sie ihre Farbtiefe entsprechend ein.");
    if (options.CheckTotalRam && env.PhysicalMemory < 64u * 1024u * 1024u)
        return failure("Für das Ausführen werden mindestens 64 MB Arbeitsspeicher benötigt.\r"
                       "Bitte stellen Sie sicher, das sich genügend Arbeitsspeicher im System befindet.");
    if (options.CheckSystemFonts
        && (!IsRequiredFontAvailable(QStringLiteral("Tahoma")) || !IsRequiredFontAvailable(QStringLiteral("Times New Roman"))))
        return failure("Die Schriftarten TAHOMA und/oder TIMES NEW ROMAN können nicht geöffnet werden.\r"
                       "Bitte stellen Sie sicher, das sich die Schriften im System befinden.");
    // 10485760 bytes; a drive with exactly that much free still passes.
    constexpr int64_t MinFreeSpace = 10LL * 1024 * 1024;
    if (options.CheckDriveFreeSpace
        && (env.ProgramDriveFreeSpace < MinFreeSpace || env.ProfileDriveFreeSpace < MinFreeSpace))
        return failure("Für das Ausführen werden mindestens 10 MB freier Festplattenspeicher benötigt.\r"
                       "Bitte stellen Sie sicher, das sich genügend freier Festplattenspeicher im System befindet.");
    // No option switches this check off. The first library missing is the one reported, so a
    // second missing one shows up only after the first is in place.
    for (const QString& library : {DialogManagerLibraryName, StandardPluginLibraryName}) {
        if (!QFileInfo::exists(JoinPath(env.ProgramFolder, library)))
            return TMinimumSystemFailure{TMinimumSystemFailure::fkFileError, {}, 10009, library};
    }
    return std::nullopt;
}

bool DeleteTemporaryProfile()
{
    // This test protects real data: in the other modes the base folder is the user's data folder
    // or the portable profile, and the recursive delete below would wipe it.
    if (AppEnvironment.ProfileMode != pmTemporary)
        return false;
    // The trailing slash has to go, because lstat on a path ending in one follows a link and would
    // report the target folder instead of the link.
    const QString folder = StripTrailingBackslash(AppEnvironment.ProfileBaseFolder);
    // The folder is empty when none could be created at start-up.
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    std::error_code error;
    // remove_all removes links inside the folder, never what they point to.
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), error);
    return !error;
}
