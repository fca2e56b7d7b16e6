#include "TesmoraView.h"

// Stand-in until the sheet exists: no sheet can be loaded yet.
struct TesmoraView::SheetOutlets {};

void TesmoraView::SheetOutletsDeleter::operator()(SheetOutlets* outlets) const { delete outlets; }

bool TesmoraView::hasConfigureSheet() const { return true; }

QDialog* TesmoraView::configureSheet() { return nullptr; }

void TesmoraView::configureSheetOK(QObject*) {}

void TesmoraView::configureSheetCancel(QObject*) {}

void TesmoraView::updateConfigureSheet(QObject*) {}
