// SPDX-License-Identifier: MIT
#include "TesmoraView.h"

#include "ScreenSaverDefaults.h"
#include "SheetBinder.h"
#include "SheetControls.h"
#include "SheetLoader.h"

#include <QDialog>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

void offerRange(Stepper& stepper, const IntegerSetting& setting)
{
    stepper.setRange(setting.minimum, setting.maximum);
    stepper.setUnits(QString::fromUtf8(setting.unit), QString::fromUtf8(setting.units));
}

QString formatted(int value) { return QString::asprintf("%d", value); }

// The row that shows what a choice setting's value runs: a trail type of 7
// erases nothing and shows on the row of lasting trails.
void selectRunning(Matrix& matrix, const IntegerSetting& setting, std::uint32_t value)
{
    matrix.selectCellAtRow(static_cast<int>(setting.choiceFor(value)), 0);
}

// The value a matrix gives OK: the row the user chose, unless it is still
// the row the sheet opened on, which gives back the value it showed (a
// stored 7 stays 7, never becomes 2) as does a matrix without a row chosen.
std::uint32_t chosenValue(const Matrix& matrix, const IntegerSetting& setting, std::uint32_t atOpening)
{
    const int row = matrix.selectedRow();
    if (row < 0 || static_cast<std::size_t>(row) == setting.choiceFor(atOpening))
        return atOpening;
    return static_cast<std::uint32_t>(row);
}

} // namespace

// The sheet and the outlets that its loading connects. It outlives a failed
// loading only to say why it failed.
struct TesmoraView::SheetOutlets {
    std::unique_ptr<QDialog> configureSheet;
    Matrix IBtrailType;
    Stepper IBtrailLength;
    Matrix IBpathType;
    Stepper IBkStepper;
    Matrix IBproportions;
    // The k stepper's own text: it always shows what OK will save.
    TextField IBkTextField;
    std::string loadError;
    std::string saveError;
    // What a preview view gives back when the sheet is cancelled.
    TesmoraSettings atOpening;

    // The settings as the controls hold them.
    TesmoraSettings fromControls() const
    {
        TesmoraSettings settings;
        settings.trailType = chosenValue(IBtrailType, declaredSetting("trailType"), atOpening.trailType);
        settings.trailLength = static_cast<std::uint32_t>(IBtrailLength.intValue());
        settings.pathType = chosenValue(IBpathType, declaredSetting("pathType"), atOpening.pathType);
        settings.k = static_cast<std::uint32_t>(IBkStepper.intValue());
        settings.proportions = static_cast<std::uint32_t>(IBproportions.selectedRow());
        return settings;
    }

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
            .outlet(QStringLiteral("IBkStepper"), IBkTextField)
            .outlet(QStringLiteral("IBproportions"), IBproportions)
            .action(QStringLiteral("okButton"), [&view](QObject* sender) { view.configureSheetOK(sender); })
            .action(QStringLiteral("cancelButton"), [&view](QObject* sender) { view.configureSheetCancel(sender); })
            .action(QStringLiteral("IBkStepper"), [&view](QObject* sender) { view.updateConfigureSheet(sender); });
        for (const char* control : {"IBtrailType", "IBtrailLength", "IBpathType", "IBkStepper", "IBproportions"})
            binder.action(QLatin1String(control), [&view](QObject* sender) { view.previewConfigureSheet(sender); });
        if (!binder.complete()) {
            loadError = QStringLiteral("the sheet description %1 lacks %2")
                            .arg(QString::fromUtf8(kModuleName), binder.missing().join(QStringLiteral(", ")))
                            .toStdString();
            return false;
        }
        offerRange(IBtrailLength, declaredSetting("trailLength"));
        offerRange(IBkStepper, declaredSetting("k"));
        // Cancel, Escape and the window's close button all end here.
        QObject::connect(sheet.get(), &QDialog::rejected, sheet.get(), [&view] { view.endPreview(); });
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
    selectRunning(sheet.IBtrailType, declaredSetting("trailType"), trailType);
    sheet.IBtrailLength.setIntValue(static_cast<int>(trailLength));
    selectRunning(sheet.IBpathType, declaredSetting("pathType"), pathType);
    sheet.IBkStepper.setIntValue(static_cast<int>(k));
    sheet.IBproportions.selectCellAtRow(static_cast<int>(proportions), 0);
    // The stepper keeps k within its range; the field shows what OK would
    // apply.
    sheet.IBkTextField.setStringValue(formatted(sheet.IBkStepper.intValue()));
    sheet.atOpening = *this;
    sheet.saveError.clear();
    return sheet.configureSheet.get();
}

std::string TesmoraView::configureSheetError() const { return outlets_ ? outlets_->loadError : std::string(); }

std::string TesmoraView::configureSheetSaveError() const { return outlets_ ? outlets_->saveError : std::string(); }

void TesmoraView::configureSheetOK(QObject*)
{
    if (!outlets_ || !outlets_->configureSheet)
        return;
    SheetOutlets& sheet = *outlets_;
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(kModuleName);
    const TesmoraSettings chosen = sheet.fromControls();
    // The view follows the new settings whether or not they could be kept;
    // the user must learn that they hold for this run only.
    sheet.saveError.clear();
    if (!saveSettingsTo(chosen, store)) {
        sheet.saveError = store.path() + ": " + store.writeError();
        std::fprintf(stderr, "tesmora: could not save the settings to %s; they apply until the program ends\n",
                     sheet.saveError.c_str());
    }
    applySettings(chosen);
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

void TesmoraView::previewConfigureSheet(QObject*)
{
    // Only what the user does in the sheet on screen counts: filling the
    // controls at an opening changes them too.
    if (!isPreview() || !outlets_ || !outlets_->configureSheet || !outlets_->configureSheet->isVisible())
        return;
    const TesmoraSettings chosen = outlets_->fromControls();
    if (chosen != static_cast<const TesmoraSettings&>(*this))
        applySettings(chosen);
}

void TesmoraView::endPreview()
{
    if (isPreview() && outlets_ && outlets_->atOpening != static_cast<const TesmoraSettings&>(*this))
        applySettings(outlets_->atOpening);
}

void TesmoraView::applySettings(const TesmoraSettings& settings)
{
    // Types beyond 0 and 1 all mean no erasing.
    auto mode = [](std::uint32_t type) { return std::min(type, 2u); };
    const bool typeChanges = mode(settings.trailType) != mode(trailType);
    if (trailType == 0)
        fractal->freeTrails();
    static_cast<TesmoraSettings&>(*this) = settings;
    if (trailType == 0)
        fractal->initTrailsWithLength(trailLength);
    // The erased mode paints black only the points its ring recorded: what
    // fading trails or a ring now released left on the screen would stay
    // there for good.
    if (typeChanges || trailType == 0)
        clearPicture();
}
