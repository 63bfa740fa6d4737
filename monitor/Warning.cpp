// Fixed-size warning dialog: a picture, a red prompt and an OK button centred under it.
#include "Warning.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

TForm_Warning::TForm_Warning(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_Warning"));
  setWindowTitle(QString::fromUtf8("警告"));
  setFixedSize(453, 222);
  SBox_Main = new QScrollArea(this);
  SBox_Main->setObjectName(QStringLiteral("SBox_Main"));
  SBox_Main->setGeometry(0, 0, 453, 160);
  SBox_Main->setFrameShape(QFrame::NoFrame);
  auto *content = new QWidget;
  SBox_Main->setWidget(content);
  SBox_Main->setWidgetResizable(true);
  Ima_Warning = new QLabel(content);
  Ima_Warning->setObjectName(QStringLiteral("Ima_Warning"));
  Ima_Warning->setGeometry(24, 40, 48, 48);
  SText_Main = new QLabel(content);
  SText_Main->setObjectName(QStringLiteral("SText_Main"));
  SText_Main->setTextFormat(Qt::PlainText);
  SText_Main->setFont(QFont(QString::fromUtf8("宋体"), 12));
  SText_Main->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
  SText_Main->setText(QString::fromUtf8("提示"));
  SText_Main->setGeometry(96, 50, 340, 30);
  But_OK = new QPushButton(QString::fromUtf8("确定"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setGeometry(176, 172, 100, 32);
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  FormCreate();
}

void TForm_Warning::FormCreate() {
  // Qt widgets draw double-buffered already; nothing more to switch on.
}

// Width = max(453, text left + min(text width, 800) + 64), fixed; the button stays centred.
void TForm_Warning::FormSizeUpdate() {
  const int textW = QFontMetrics(SText_Main->font()).horizontalAdvance(SText_Main->text());
  const int w = qMax(453, SText_Main->x() + qMin(textW, 800) + 64);
  setFixedWidth(w);
  SBox_Main->resize(w, SBox_Main->height());
  SText_Main->resize(qMin(textW, 800) + 8, SText_Main->height());
  But_OK->move((w - But_OK->width()) / 2, But_OK->y());
}

void TForm_Warning::But_OKClick() {
  close();
}

void TForm_Warning::showEvent(QShowEvent *event) {
  // The picture is looked up in the style's icon theme, which takes longer than building the
  // whole dialog: that is done the first time the dialog shows, not at start-up, where nothing
  // shows it.
  if (Ima_Warning->pixmap(Qt::ReturnByValue).isNull())
    Ima_Warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  FormSizeUpdate();
  QDialog::showEvent(event);
}
