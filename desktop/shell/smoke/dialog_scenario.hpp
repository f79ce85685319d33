// The result dialog in the real window, whose web view places and scrolls a
// dialog in its own way.
#pragma once

#include <filesystem>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// The result dialog of a best-of-seven match, at 1200 × 800 and at 760 × 560,
// in both languages and both themes: it opens with its title, both players
// and the focused field in sight (on the larger window "Add set" and the sets
// total too); every field the Tab key comes to is seen whole, above the
// buttons; and an outcome changed twice moves neither the title, the outcome
// select nor Save. Keeps a picture of each step in `pictures`.
void result_dialog(Application& app, const std::filesystem::path& pictures);

// The keyboard in two dialogs, the deletion of a category and the result
// dialog, at 1200 × 800 and at 760 × 560, in both languages and both themes:
// Tab past the last control and Shift+Tab before the first go round the
// dialog's own controls, each seen whole with its focus ring, while the page
// behind stays where it was; Escape gives the focus back to the control that
// opened the dialog, in sight. The result dialog, closed with its body
// scrolled, opens again at the top of its body. Keeps a picture of each
// dialog in `pictures`.
void dialog_keys(Application& app, const std::filesystem::path& pictures);

// The question of a correction that changes a group's qualifiers, asked in
// the result dialog at 1200 × 800 in Serbian: "Vrati se na unos" gives the
// focus back to "Sačuvaj rezultat", which asked it, and Enter there asks
// again; "Nastavi unos" in the discard question that "Otkaži" asked gives the
// focus back to "Otkaži". Keeps a picture of the question and of the form
// it gave way to in `pictures`.
void question_focus(Application& app, const std::filesystem::path& pictures);

}  // namespace spinrok::probe
