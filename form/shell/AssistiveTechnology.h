// Whether assistive technology (a screen reader) listens to the form program, and the engine's
// switch that lets it read the pages.
#pragma once

namespace ostrel {

/// True when assistive technology listens to the program: Qt's accessibility is active, or its
/// AT-SPI bridge will make it active. The bridge does so only some time after start-up, once the
/// accessibility bus has answered, so its signs are read here the way it reads them: a bus
/// address in AT_SPI_BUS_ADDRESS, or the accessibility bus on the session bus with a screen
/// reader or accessibility switched on there (or QT_LINUX_ACCESSIBILITY_ALWAYS_ON set).
/// Needs the application object.
bool AssistiveTechnologyListens();

/// Tells the engine to build the accessibility tree of every page, which it otherwise leaves
/// out: a screen reader then finds each page as one empty document. Only for a program that
/// assistive technology listens to, as the tree costs time with every change of a page. Call
/// after the application object exists and before the first page is made.
void ExposePagesToAssistiveTechnology();

} // namespace ostrel
