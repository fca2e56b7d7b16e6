// SPDX-License-Identifier: MIT
#include "TesmoraView.h"

#include "ScreenSaverDefaults.h"
#include "SheetBinder.h"
#include "SheetControls.h"
#include "SheetLoader.h"

#include <QDialog>
#include <QString>

#include <cstdio>

namespace {

consteval const IntegerSetting& declared(std::string_view key)
{
    for (const IntegerSetting& setting : kIntegerSettings)
        if (setting.key == key)
            return setting;
    throw "the settings table does not declare this key";
}

void offerRange(Stepper& stepper, const IntegerSetting& setting)
{
    stepper.setRange(setting.sheetMinimum, setting.sheetMaximum);
}

QString formatted(int value) { return QString::asprintf("%d", value); }

} // namespace

// The sheet and the outlets that its loading connects. It outlives a failed
// loading only to say why it failed.
struct TesmoraView::SheetOutlets {
    std::unique_ptr<QDialog> configureSheet;
    Matrix IBtrailType;
    Stepper IBtrailLength;
    Matrix IBpathType;
    Stepper IBkStepper;
    TextField IBkTextField;
    std::string loadError;

    // Loads the description "Tesmora" with `view` as the owner of the sheet;
    // false, with loadError set, when there is no sheet to show.
    bool load(TesmoraView& view)
    {
        QString error;
        std::unique_ptr<QDialog> sheet = loadSheetNamed(QString::fromUtf8(kModuleName), &error);
        if (!sheet) {
            loadError = error.toStdString();
            return false;
        }
        SheetBinder binder(*sheet);
        binder.outlet(QStringLiteral("IBtrailType"), IBtrailType)
            .outlet(QStringLiteral("IBtrailLength"), IBtrailLength)
            .outlet(QStringLiteral("IBpathType"), IBpathType)
            .outlet(QStringLiteral("IBkStepper"), IBkStepper)
            .outlet(QStringLiteral("IBkTextField"), IBkTextField)
            .action(QStringLiteral("okButton"), [&view](QObject* sender) { view.configureSheetOK(sender); })
            .action(QStringLiteral("cancelButton"), [&view](QObject* sender) { view.configureSheetCancel(sender); })
            .action(QStringLiteral("IBkStepper"), [&view](QObject* sender) { view.updateConfigureSheet(sender); });
        if (!binder.complete()) {
            loadError = QStringLiteral("the sheet description %1 lacks %2")
                            .arg(QString::fromUtf8(kModuleName), binder.missing().join(QStringLiteral(", ")))
                            .toStdString();
            return false;
        }
        offerRange(IBtrailLength, declared("trailLength"));
        offerRange(IBkStepper, declared("k"));
        configureSheet = std::move(sheet);
        loadError.clear();
        return true;
    }
};

void TesmoraView::SheetOutletsDeleter::operator()(SheetOutlets* outlets) const { delete outlets; }

bool TesmoraView::hasConfigureSheet() const { return true; }

QDialog* TesmoraView::configureSheet()
{
    if (!outlets_ || !outlets_->configureSheet) {
        // A failed loading leaves nothing half connected behind: the next
        // request starts from a clean slate.
        outlets_.reset(new SheetOutlets);
        if (!outlets_->load(*this))
            return nullptr;
    }
    SheetOutlets& sheet = *outlets_;
    // The settings are signed 32-bit integers to the controls, as to the
    // store: a trail type of 4294967295 is row -1, no row.
    sheet.IBtrailType.selectCellAtRow(static_cast<int>(trailType), 0);
    sheet.IBtrailLength.setIntValue(static_cast<int>(trailLength));
    sheet.IBpathType.selectCellAtRow(static_cast<int>(pathType), 0);
    sheet.IBkStepper.setIntValue(static_cast<int>(k));
    // The stepper keeps k within its range; the field shows what OK would
    // apply.
    sheet.IBkTextField.setStringValue(formatted(sheet.IBkStepper.intValue()));
    return sheet.configureSheet.get();
}

std::string TesmoraView::configureSheetError() const { return outlets_ ? outlets_->loadError : std::string(); }

void TesmoraView::configureSheetOK(QObject*)
{
    if (!outlets_ || !outlets_->configureSheet)
        return;
    SheetOutlets& sheet = *outlets_;
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(kModuleName);
    if (trailType == 0)
        fractal->freeTrails();
    trailType = static_cast<std::uint32_t>(sheet.IBtrailType.selectedRow());
    trailLength = static_cast<std::uint32_t>(sheet.IBtrailLength.intValue());
    pathType = static_cast<std::uint32_t>(sheet.IBpathType.selectedRow());
    k = static_cast<std::uint32_t>(sheet.IBkStepper.intValue());
    // The view follows the new settings whether or not they could be kept;
    // the user must learn that they hold for this run only.
    if (!saveSettingsTo(*this, store))
        std::fprintf(stderr, "tesmora: could not save the settings to %s; they apply until the program ends\n",
                     store.path().c_str());
    if (trailType == 0)
        fractal->initTrailsWithLength(trailLength);
    endSheet(*sheet.configureSheet, QDialog::Accepted);
}

void TesmoraView::configureSheetCancel(QObject*)
{
    if (outlets_ && outlets_->configureSheet)
        endSheet(*outlets_->configureSheet, QDialog::Rejected);
}

void TesmoraView::updateConfigureSheet(QObject*)
{
    if (outlets_)
        outlets_->IBkTextField.setStringValue(formatted(outlets_->IBkStepper.intValue()));
}
