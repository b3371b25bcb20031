#pragma once

#include <cstdint>

#include <QString>

namespace rayfold {

// Build constants set by the build system: the version text (four dot-separated numbers) and
// the source revision number.
const char* versionConstant();
int32_t revisionConstant();

// "rayfold", or "unknown" should the constant be empty.
QString programName();

// The version constant with the revision rule applied, then " (64-bit)".
QString versionText(bool withRevision);
// The same rule for a given constant and revision; versionText uses the build's own.
QString versionTextOf(const QString& versionConstant, int32_t revision, bool withRevision);

// "rayfold - version: 1.0.0.0 (64-bit), r1": the first line of every run and of --version.
QString bannerLine();

}  // namespace rayfold
