#pragma once

#include <string>

#include <QJsonObject>
#include <QString>

#include "app/base/RunReport.h"
#include "app/run/RunOptions.h"

namespace rayfold {

inline constexpr char kSummarySchema[] = "rayfold-summary/1";

// The summary document: the schema, the program's version, the options that shape the output,
// one object per directory, the totals and the exit status.
QJsonObject summaryDocument(const RunOptions& options, const RunReport& report, int exitStatus);

// Writes the document to path through a temporary file in the same folder, renamed over path
// once complete. False, with why set, when it could not be written; path is then unchanged.
bool writeSummary(const QString& path, const QJsonObject& document, std::string& why);

}  // namespace rayfold
