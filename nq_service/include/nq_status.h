// Status codes returned by every command, query and reply parser of the library.
// 0 is success; small positive numbers are failures found by the library; -1 and
// -4 come from a few local checks. A command may also hand on a status number the
// controller reported; such numbers are the controller's, not codes of this table.
// 3, 13, 23 and values above 25 are not used.
#ifndef NQ_STATUS_H
#define NQ_STATUS_H

enum NQ_Status {
    NQ_OK = 0,
    NQ_ERR_CONTROLLER_FALSE = 1,   // the controller answered "false"
    NQ_ERR_NOT_STARTED = 2,        // NQ_API_Init has not started the library's threads
    NQ_ERR_SOCKET_CREATE = 4,      // the TCP socket could not be created
    NQ_ERR_NO_CONNECTION = 5,      // no connection (bad socket, connect failed, no probe reply)
    NQ_ERR_SEND = 6,               // a direct send sent nothing or failed
    NQ_ERR_TIMEOUT = 7,            // no reply within the time-out
    NQ_ERR_REPLY_TYPE = 8,         // a reply key of a type a first-generation parser refuses
    NQ_ERR_REPLY_FORMAT = 9,       // reply not JSON, or a needed key missing
    NQ_ERR_REPLY_LENGTH = 10,      // an array of the wrong length, or a list longer than its record
    NQ_ERR_REPLY_VALUE_TYPE = 11,  // a value of the wrong JSON type
    NQ_ERR_OTHER_DEVICE = 12,      // finish notice from another device; bad frame pose length
    NQ_ERR_NOT_COMPLETED = 14,     // the motion did not complete
    NQ_ERR_PATH_TOO_LONG = 15,     // a file path longer than 300 characters
    NQ_ERR_PATH_INVALID = 16,      // a path without '/' or '\'; project or file refused
    NQ_ERR_FILE = 17,              // a file does not open, is empty, is no regular file, or shrank while sent
    NQ_ERR_FILE_TRANSFER = 18,     // a trajectory file upload is running
    NQ_ERR_ARGUMENT = 19,          // a required pointer is null, or IK input rejected
    NQ_ERR_LIST_FULL = 20,         // the pending-request list is full
    NQ_ERR_NO_SOLUTION = 21,       // inverse kinematics found no solution
    NQ_ERR_SAVE_FILE = 22,         // the drag-teach save file cannot be made or written, or another save writes it
    NQ_ERR_SAVE_REFUSED = 24,      // drag-teach save refused with no points announced
    NQ_ERR_REALTIME = 25,          // no fresh real-time state, or the UDP socket failed
    NQ_ERR_LOCAL_CHECK = -1,       // a local check failed (table full, joint out of limits, ...)
    NQ_ERR_UNSUPPORTED = -4,       // bad saved-copy path, or no IK solver for the robot type
};

#endif  // NQ_STATUS_H
