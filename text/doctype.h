#pragma once

#include <QString>

// The first line of every HTML page the program writes: the HTML 4.01
// Transitional document type, with its keyword in lower case.
inline QString doctypeLine()
{
    return QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">");
}
