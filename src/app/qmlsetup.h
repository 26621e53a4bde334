#pragma once

// What QML needs before the first engine is made, once per process after the
// QGuiApplication exists (main() and every program that draws the app's QML): the bundled
// fonts, the string table, the light appearance and the controls style. It also brings the
// app's QML modules (Lumivex and the layers' Lumivex.*) into every program that calls it.
// With `LookFonts::SplashFirst` only the fonts the splash screen draws with are added;
// addRemainingFonts() adds the others (the app calls it once its first frame is shown).
enum class LookFonts { All, SplashFirst };
void prepareLumivexLook(LookFonts fonts = LookFonts::All);
void addRemainingFonts();
