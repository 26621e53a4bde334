#pragma once

#include <QString>
#include <functional>

// Diagnostics: the system's fixed console texts, one per line on standard output.
namespace Console {

void print(const QString& line);

// Tests capture the lines instead of letting them reach standard output. Passing an
// empty function restores standard output.
void setSinkForTesting(std::function<void(const QString&)> sink);

} // namespace Console
