/*
 * Builds the program name, version text and banner from the build's constants. versionText feeds
 * those constants to versionTextOf, which holds the revision rule and can be called with other
 * values.
 */
#include "app/base/Version.h"

namespace rayfold {

namespace {

const char kProgramName[] = "rayfold";

}  // namespace

const char* versionConstant() {
    return RAYFOLD_VERSION_TEXT;
}

int32_t revisionConstant() {
    return RAYFOLD_REVISION;
}

QString programName() {
    const QString name = QString::fromLatin1(kProgramName);
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

QString versionTextOf(const QString& versionConstant, int32_t revision, bool withRevision) {
    QString text = versionConstant.isEmpty() ? QStringLiteral("unknown") : versionConstant;
    if (text.endsWith(QLatin1Char('.'))) {
        text += QStringLiteral("r%1").arg(revision);
    } else if (withRevision) {
        text += QStringLiteral(".r%1").arg(revision);
    }
    return text + QStringLiteral(" (64-bit)");
}

QString versionText(bool withRevision) {
    return versionTextOf(QString::fromLatin1(versionConstant()), revisionConstant(), withRevision);
}

QString bannerLine() {
    return programName() + QStringLiteral(" - version: ") + versionText(false) +
           QStringLiteral(", r") + QString::number(revisionConstant());
}

}  // namespace rayfold
