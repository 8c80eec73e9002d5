#pragma once

// The About window, also the start-up splash: one borderless window shaped
// like its artwork (the artwork minus every pixel of the colour of its
// top-left pixel). During start-up the shell shows it without modality and
// writes the status texts into AboutLab4; there clicks and keys do nothing.
// From the Help menu it is shown modally in its About role: AboutLab4 is the
// link to the maker's web site, and a click on the artwork, Enter or Esc
// closes it.

#include <QDialog>
#include <QRegion>
#include <QString>

class QImage;
class QLabel;

// The window region of an artwork: the whole image less, row by row, every
// maximal run of pixels of the key colour (the colour of pixel (0, 0)); a
// run's rectangle ends exactly after its last key-coloured pixel. The image
// is compared at 24 bits per pixel.
QRegion BuildArtworkRegion(const QImage& artwork);

// The maker's web address that the About link opens.
extern const QString MakerWebAddress;

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* owner = nullptr);

    // Switches to the About role (link label, closing by click and keys).
    void ShowAsAbout();
    bool AboutMode() const { return m_AboutMode; }
    // The shape applied to the window.
    const QRegion& WindowRegion() const { return m_Region; }

    QLabel* AboutImage;
    QLabel* AboutLab1;
    QLabel* AboutLab2;
    QLabel* AboutLab3;
    QLabel* AboutLab4;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the maker's web site through the desktop; only an http or https
    // address is handed on, and a failure is ignored.
    void OpenWebSite();

    bool m_AboutMode = false;
    QRegion m_Region;
};
