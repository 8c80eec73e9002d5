#pragma once

// Wires the shape, text and transform pages of the tool options bar and the
// brush page's editor pop-up to the program.
void InstallToolPagesWiring();
