/* The installer's process exit codes: the only report of a silent run to
 * the script or management tool that started it. */
#ifndef APP_EXIT_CODES_H
#define APP_EXIT_CODES_H

#define SETUP_EXIT_OK              0 /* the run's sets succeeded (passed-over failures included) */
#define SETUP_EXIT_CANCELLED       1 /* the user cancelled, closed the dialog or declined */
#define SETUP_EXIT_FAILED          2 /* an action's failure ended the run, or the package or script was refused */
#define SETUP_EXIT_OTHER_INSTANCE  3 /* another instance of the product's installer is running */
#define SETUP_EXIT_NOT_ADMIN       4 /* the process lacks administrator rights */
#define SETUP_EXIT_BAD_COMMAND_LINE 5 /* the command line could not be carried out */

#endif
