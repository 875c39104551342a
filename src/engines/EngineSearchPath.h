#pragma once

class QProcessEnvironment;

// The engines and the MCP server run tools by name; the usual system folders are added after the inherited PATH so
// that a desktop session started with a short PATH still finds them. An empty inherited PATH counts as none: a
// leading ":" would put the working folder on the search path.
void extendEngineSearchPath(QProcessEnvironment& environment);
