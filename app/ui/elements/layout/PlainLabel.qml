import QtQuick
import QtQuick.Controls

// A label for text that can come from outside: titles, names, messages, catalogue and peer
// fields. Always plain text, so markup is shown as typed and never loads an image.
Label {
    textFormat: Text.PlainText
}
